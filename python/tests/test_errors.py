"""Each failure class, from the code table and from real failures."""

import errno
import fcntl
import os
import subprocess

import pytest
from conftest import BUILD, connected

import zelmicspi
from zelmicspi.errors import error_for


@pytest.mark.parametrize(
    "code, cls",
    [(-1, zelmicspi.LinkError), (-2, zelmicspi.LinkError), (-5, zelmicspi.LinkError)]
    + [(-3, zelmicspi.ReplyError), (-4, zelmicspi.ReplyError)]
    + [(code, zelmicspi.TransportError) for code in range(-106, -99) if code not in (-101, -104)]
    + [(-101, zelmicspi.TransportError), (-104, zelmicspi.ReplyTimeoutError)]
    + [(0x101, zelmicspi.StatusError), (-7, zelmicspi.StatusError), (-99, zelmicspi.StatusError), (-107, zelmicspi.StatusError)],
)
def test_each_code_has_its_class(code, cls):
    error = error_for(code, "x")
    assert type(error) is cls and isinstance(error, zelmicspi.Error)
    assert error.code == code


def test_a_guarded_calls_exception_is_the_base_class():
    assert type(error_for(-6, "x")) is zelmicspi.Error


@pytest.mark.parametrize(
    "code, message",
    [
        (-2, "reading the ident (ZELMICSPI_GetIdent) failed: -2 (reply did not arrive)"),
        (-101, "reading the ident (ZELMICSPI_GetIdent) failed: -101 (device can't be opened or configured)"),
        (0x103, "reading the ident (ZELMICSPI_GetIdent) failed: 259 (0x103, status word from the instrument)"),
    ],
)
def test_messages_name_the_code(code, message):
    assert str(error_for(code, "reading the ident (ZELMICSPI_GetIdent)")) == message


def test_status_is_the_unsigned_status_word():
    error = error_for(-0x7FFFFFFF, "x")
    assert error.status == 0x80000001
    assert "0x80000001, status word" in str(error)


def test_same_message_as_the_tool():
    with zelmicspi.Simulator(no_reply=True) as sim:
        with pytest.raises(zelmicspi.LinkError) as raised:
            zelmicspi.open_usb(sim.device, timeout_ms=100)
        tool = subprocess.run(
            [str(BUILD / "tools" / "zelmic" / "zelmic"), "--usb", sim.device, "--timeout", "100", "identify"],
            capture_output=True,
            text=True,
            timeout=60,
        )
    assert tool.returncode == 3  # no reply in time
    assert str(raised.value) in tool.stderr


@pytest.mark.parametrize("opener", [zelmicspi.open_usb, zelmicspi.open_serial])
def test_a_device_that_cant_be_opened_is_named(opener, tmp_path):
    missing = tmp_path / "no-such-tty"
    with pytest.raises(zelmicspi.TransportError) as raised:
        opener(missing)
    assert raised.value.code == -101
    assert raised.value.device == str(missing)
    assert str(missing) in str(raised.value) and "device can't be opened" in str(raised.value)


def _held(path):
    """The tty at path, opened and locked as the transports lock a line."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return fd


@pytest.mark.parametrize(
    "make, error_number, cause",
    [
        (lambda tmp: str(tmp / "ttyUSB9"), errno.ENOENT, "no such device; is it plugged in?"),
        (lambda tmp: str(tmp), errno.ENOTTY, "not a serial device (a directory)"),
        (lambda tmp: "/dev/null", errno.ENOTTY, "not a serial device"),
    ],
    ids=["missing", "directory", "not-a-tty"],
)
def test_an_open_failure_is_an_os_error_with_errno_and_the_tools_cause(make, error_number, cause, tmp_path):
    device = make(tmp_path)
    with pytest.raises(OSError) as raised:
        zelmicspi.open_usb(device)
    error = raised.value
    assert isinstance(error, zelmicspi.OpenError) and isinstance(error, zelmicspi.TransportError)
    assert (error.errno, error.filename, error.code) == (error_number, device, -101)
    assert cause in error.strerror and str(error).endswith(error.strerror)
    tool = subprocess.run(
        [str(BUILD / "tools" / "zelmic" / "zelmic"), "--usb", device, "identify"], capture_output=True, text=True, timeout=60
    )
    assert cause in tool.stderr


def test_a_port_another_program_holds_is_busy():
    with zelmicspi.Simulator() as sim:
        held = _held(sim.device)
        try:
            with pytest.raises(zelmicspi.OpenError) as raised:
                zelmicspi.open_usb(sim.device)
        finally:
            os.close(held)
    assert (raised.value.errno, raised.value.strerror) == (errno.EBUSY, "in use by another program")


@pytest.mark.parametrize("line", ["usb", "serial"])
def test_every_time_out_is_one_class_and_the_builtin_timeout_error(line):
    with connected(line, identify=False, timeout_ms=100 if line == "usb" else None, no_reply=True) as inst:
        with pytest.raises(TimeoutError) as raised:
            inst.identify()
    assert type(raised.value) is zelmicspi.ReplyTimeoutError and isinstance(raised.value, zelmicspi.LinkError)
    assert raised.value.code == (-2 if line == "usb" else -104)


def test_timeout_in_seconds_as_pyserial_takes_it():
    with zelmicspi.Simulator(no_reply=True) as sim:
        with zelmicspi.open_usb(sim.device, timeout=0.05, identify=False) as inst:
            assert inst._timeout_ms == 50
        with pytest.raises(ValueError, match="not both"):
            zelmicspi.open_usb(sim.device, timeout=1.0, timeout_ms=1000)
        for bad, cls in [(0, ValueError), (-1.0, ValueError), (float("nan"), ValueError), ("1", TypeError)]:
            with pytest.raises(cls):
                zelmicspi.open_usb(sim.device, timeout=bad)


def test_reply_error_for_a_reply_of_the_wrong_length():
    with connected("usb") as inst:
        # A code with nothing stored answers an empty reply, not a call's 8 bytes.
        with pytest.raises(zelmicspi.ReplyError) as raised:
            inst.call(0x3010)
        assert raised.value.code == -3


@pytest.mark.parametrize(
    "call, status",
    [
        (lambda inst: inst.write(zelmicspi.QUENVO_SERIAL, b"1234"), 0x104),
        (lambda inst: inst.write("QUENVO_NO2_ADDITION", bytes(6)), 0x103),
        (lambda inst: inst.read_write(zelmicspi.QUENVO_LIST_BOX, b"\x01", write=True), 0x104),
    ],
)
def test_status_error_carries_the_instruments_status_word(line, call, status):
    with connected(line) as inst:
        with pytest.raises(zelmicspi.StatusError) as raised:
            call(inst)
        assert raised.value.status == status == raised.value.code


def test_identity_is_one_per_process():
    with zelmicspi.Simulator(ident=1) as first_sim, zelmicspi.Simulator(ident=2) as second_sim:
        with zelmicspi.open_usb(first_sim.device) as first, zelmicspi.open_usb(second_sim.device):
            # Opening the second identified it: the first's requests now carry its identity.
            with pytest.raises(zelmicspi.StatusError) as raised:
                first.write(0x3001, b"\x01")
            assert raised.value.status == 0x102
            first.identify()
            first.write(0x3001, b"\x01")


def test_block_mode_must_agree_across_open_serial_instruments():
    with zelmicspi.Simulator(block_mode=True) as block_sim, zelmicspi.Simulator(serial=True) as packet_sim:
        with zelmicspi.open_serial(block_sim.device, block_mode=True) as inst:
            with pytest.raises(ValueError, match="block mode"):
                zelmicspi.open_serial(packet_sim.device)
            assert inst.no2_addition()
        with zelmicspi.open_serial(packet_sim.device) as inst:
            assert inst.no2_addition()
