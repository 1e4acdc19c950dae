"""The package through a serial device server: the simulator's pty behind
Debian's ser2net, raw TCP (socket://) and Telnet with the COM port option
(rfc2217://)."""

import os
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

import zelmicspi
from conftest import NO2

SER2NET = shutil.which("ser2net") or "/usr/sbin/ser2net"


def _unused_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _listening(port):
    """Listening, by the system's table of sockets: a probe connection
    would make ser2net open the device and close it again."""
    lines = Path("/proc/net/tcp").read_text().splitlines()[1:]
    return any(fields[1].endswith(f":{port:04X}") and fields[3] == "0A" for fields in (l.split() for l in lines))


class Ser2net:
    """ser2net serving device, started and stopped by its process id."""

    def __init__(self, device, rfc2217):
        self.port = _unused_port()
        self._folder = tempfile.TemporaryDirectory(prefix="zelmic-ser2net-")
        config = Path(self._folder.name) / "ser2net.yaml"
        accepter = ("telnet(rfc2217)," if rfc2217 else "") + f"tcp,127.0.0.1,{self.port}"
        config.write_text(
            "connection: &line\n"
            f"  accepter: {accepter}\n"
            f"  connector: serialdev,{device},115200n81,local\n"
            "  options:\n"
            "    chardelay: false\n"
        )
        self._process = subprocess.Popen(
            [SER2NET, "-n", "-d", "-c", str(config)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT
        )
        deadline = time.monotonic() + 10
        said = b""
        while not _listening(self.port):
            # Between looks, wait for ser2net's output, which ends when it exits.
            ready, _, _ = select.select([self._process.stdout], [], [], 0.01)
            if ready:
                chunk = os.read(self._process.stdout.fileno(), 512)
                if not chunk:
                    self.stop()
                    raise RuntimeError(f"ser2net exited: {said!r}")
                said += chunk
            if time.monotonic() > deadline:
                self.stop()
                raise RuntimeError(f"ser2net never listened: {said!r}")

    def stop(self):
        if self._process.poll() is None:
            os.kill(self._process.pid, signal.SIGKILL)
        self._process.wait()
        self._process.stdout.close()
        self._folder.cleanup()


needs_ser2net = pytest.mark.skipif(not os.access(SER2NET, os.X_OK), reason="ser2net is not installed")


@needs_ser2net
@pytest.mark.parametrize("scheme", ["socket", "rfc2217"])
@pytest.mark.parametrize("line", ["usb", "serial"])
def test_through_ser2net(scheme, line):
    with zelmicspi.Simulator(serial=line == "serial") as sim:
        server = Ser2net(sim.device, rfc2217=scheme == "rfc2217")
        try:
            device = f"{scheme}://127.0.0.1:{server.port}"
            opener = zelmicspi.open_usb if line == "usb" else zelmicspi.open_serial
            with opener(device) as instrument:
                assert instrument.ident == 0x1234
                assert instrument.no2_addition() == NO2
        finally:
            server.stop()


def test_nobody_listening_is_a_transport_error():
    device = f"socket://127.0.0.1:{_unused_port()}"
    with pytest.raises(zelmicspi.TransportError) as failure:
        zelmicspi.open_usb(device)
    assert failure.value.code == -101
    assert failure.value.device == device
