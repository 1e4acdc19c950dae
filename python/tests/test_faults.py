"""The simulator's faults, as each line reports them."""

import pytest
from conftest import NO2, connected

import zelmicspi


@pytest.mark.parametrize(
    "line, faults, cls, code",
    [
        ("usb", {"no_reply": True}, zelmicspi.ReplyTimeoutError, -2),
        ("usb", {"delay_ms": 400}, zelmicspi.ReplyTimeoutError, -2),
        ("usb", {"truncate": 8}, zelmicspi.ReplyTimeoutError, -2),
        ("usb", {"hang_up": True}, zelmicspi.LinkError, -2),
        ("serial", {"no_reply": True}, zelmicspi.ReplyTimeoutError, -104),
        ("serial", {"truncate": 8}, zelmicspi.ReplyTimeoutError, -104),
        ("serial", {"hang_up": True}, zelmicspi.TransportError, -103),
        ("block", {"hang_up": True}, zelmicspi.TransportError, -103),
    ],
)
def test_failed_replies_raise_the_lines_error(line, faults, cls, code):
    with connected(line, identify=False, timeout_ms=100 if line == "usb" else None, **faults) as inst:
        with pytest.raises(cls) as raised:
            inst.identify()
        assert type(raised.value) is cls and raised.value.code == code


@pytest.mark.parametrize("line", ["usb", "serial", "block"])
@pytest.mark.parametrize("faults", [{"stray": 3}, {"extra": 5}, {"delay_ms": 20}], ids=["stray", "extra", "delay"])
def test_absorbed_faults_leave_the_calls_working(line, faults):
    with connected(line, **faults) as inst:
        assert inst.ident == 0x1234
        assert inst.no2_addition() == NO2
        assert inst.box_list().leading == 3


@pytest.mark.parametrize("line, code", [("usb", -1), ("serial", -103)])
def test_after_a_hang_up_requests_cannot_go_out(line, code):
    with connected(line, identify=False, hang_up=True) as inst:
        with pytest.raises(zelmicspi.Error):
            inst.identify()
        with pytest.raises(zelmicspi.LinkError if line == "usb" else zelmicspi.TransportError) as raised:
            inst.no2_addition()
        assert raised.value.code == code


@pytest.mark.parametrize(
    "call, cls, meaning",
    [
        (lambda inst: inst.set_no2_addition(NO2), zelmicspi.ReplyTimeoutError, "-3 (reply did not arrive in time)"),
        (lambda inst: inst.write(0x3001, b"\x01"), zelmicspi.ReplyTimeoutError, "-3 (reply did not arrive in time)"),
        (lambda inst: inst.read_write(0x3001, b"\x01", write=True), zelmicspi.ReplyTimeoutError, "-3 (reply did not arrive in time)"),
        (lambda inst: inst.read(zelmicspi.QUENVO_NO2_ADDITION, size=7), zelmicspi.ReplyTimeoutError, "-2 (reply did not arrive)"),
    ],
    ids=["setter", "write", "read_write", "read"],
)
def test_a_reply_too_late_for_its_call_is_not_taken_by_the_next(call, cls, meaning):
    # Every reply comes 400 ms late: too late for a 100 ms time-out, in time for 1000 ms.
    with connected("usb", identify=False, timeout_ms=100, delay_ms=400) as inst:
        with pytest.raises(zelmicspi.Error) as raised:
            call(inst)
        assert type(raised.value) is cls and str(raised.value).endswith(f"failed: {meaning}")
        inst.set_timeout(1000)
        # Taken as its own, the late reply of the failed call would read as the box serial.
        assert inst.box_serial() == bytes.fromhex("4D 3C 2B 1A")
