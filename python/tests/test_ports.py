"""list_ports() on a folder laid out as /sys and /dev are, built from the
description the tool's tests read too; pseudo-terminals stand in for the
ttys."""

import fcntl
import os
import pty

import pytest

import zelmicspi
from conftest import REPOSITORY

FIXTURE = REPOSITORY / "tests" / "fixtures" / "sysfs_tree.txt"


@pytest.fixture
def system(tmp_path):
    """The fixture's system under tmp_path; yields (root, ttys by name)."""
    ttys = {}
    for line in FIXTURE.read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        kind, path, *rest = line.split(" ", 2)
        entry = tmp_path / path
        (entry if kind == "dir" else entry.parent).mkdir(parents=True, exist_ok=True)
        if kind == "file":
            entry.write_text(rest[0] + "\n")
        elif kind == "link":
            entry.symlink_to(rest[0])
        elif kind == "tty":
            master, slave = pty.openpty()
            ttys[entry.name] = (master, slave)
            entry.symlink_to(os.ttyname(slave))
    yield tmp_path, ttys
    for master, slave in ttys.values():
        os.close(master)
        os.close(slave)


def test_the_identity_fields_of_each_port(system):
    root, ttys = system
    held = os.open(os.ttyname(ttys["ttyACM0"][1]), os.O_RDWR | os.O_NOCTTY)
    fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
    try:
        ports = zelmicspi.list_ports(_root=str(root))
    finally:
        os.close(held)

    assert [p.device for p in ports] == [f"{root}/dev/ttyUSB0", f"{root}/dev/ttyACM0", f"{root}/dev/ttyS0"]
    usb, acm, uart = ports
    assert usb == zelmicspi.PortInfo(
        device=f"{root}/dev/ttyUSB0",
        aliases=[
            f"{root}/dev/serial/by-id/usb-Acme_Instruments_Analyser_Cable_A1B2C3-if00-port0",
            f"{root}/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0",
        ],
        vid=0x0403,
        pid=0x6001,
        serial_number="A1B2C3",
        manufacturer="Acme Instruments",
        product="Analyser Cable",
        interface=0,
        location="1-1:1.0",
        busy=False,
    )
    assert usb.hwid == "USB VID:PID=0403:6001 SER=A1B2C3"
    assert (acm.vid, acm.pid, acm.serial_number, acm.interface, acm.location, acm.busy) == (
        0x2E8A, 0x000A, None, 2, "1-2.3:1.2", True)
    assert (uart.vid, uart.location, uart.hwid) == (None, None, "n/a")


def test_no_system_no_ports(tmp_path):
    assert zelmicspi.list_ports(_root=str(tmp_path / "missing")) == []
