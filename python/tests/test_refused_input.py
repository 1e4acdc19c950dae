"""Input the package refuses before it reaches the library or a program:
text the tool would not take, the wrong type (TypeError), the right type
with a bad value (ValueError), an address that does not fit a pointer
(OverflowError)."""

import pytest

import zelmicspi
from zelmicspi import trace


def code(text):
    return lambda: zelmicspi.command_code(text)


BAD_CODE = "bad command code"

# Each case: the call, the exception it must raise, a piece of its message.
CASES = {
    # Command codes: only what the tool takes, much of which int() would too.
    "code with spaces": (code(" 9478 "), ValueError, "bad command code ' 9478 '"),
    "code with plus": (code("+9478"), ValueError, BAD_CODE),
    "code with underscore": (code("9_478"), ValueError, BAD_CODE),
    "hex with underscore": (code("0x25_06"), ValueError, BAD_CODE),
    "hex with space": (code("0x 2506"), ValueError, BAD_CODE),
    "code with newline": (code("9478\n"), ValueError, BAD_CODE),
    "arabic-indic digits": (code("\u0669\u0664\u0667\u0668"), ValueError, BAD_CODE),
    "full-width digits": (code("\uff19\uff14\uff17\uff18"), ValueError, BAD_CODE),
    "full-width hex digits": (code("0x\uff12\uff15\uff10\uff16"), ValueError, BAD_CODE),
    "name with long s": (code("quenvo_\u017ferial"), ValueError, BAD_CODE),  # its upper() is S
    "negative code": (code("-1"), ValueError, BAD_CODE),
    "code above 16 bits": (code("0x10000"), ValueError, "'0x10000' is out of range (0 to 0xFFFF)"),
    "code as bytes": (code(b"9478"), TypeError, "not bytes"),
    # The trace: a prefix is text, an address fits a pointer.
    "bytes prefix": (lambda: trace.log(b"P"), TypeError, "prefix must be a str or None, not bytes"),
    "prefix with NUL": (lambda: trace.log("P\0Q"), ValueError, "NUL"),
    "address above 64 bits": (lambda: trace.set_log_callback(2**64 + 5), OverflowError, "address from 0 to"),
    "negative address": (lambda: trace.set_log_callback(-1), OverflowError, "address from 0 to"),
    "address as float": (lambda: trace.set_log_callback(1.0), TypeError, "not float"),
    # A device path with a NUL would open the device named before it.
    "usb path with NUL": (lambda: zelmicspi.open_usb("/dev/null\0junk"), ValueError, "NUL"),
    "serial path with NUL": (lambda: zelmicspi.open_serial("/dev/null\0junk"), ValueError, "NUL"),
    "path as bytes": (lambda: zelmicspi.open_usb(b"/dev/null"), TypeError, "not bytes"),
    # The simulator's numbers: checked before the program runs.
    "delay as str": (lambda: zelmicspi.Simulator(delay_ms="5"), TypeError, "delay_ms must be an int, not str"),
    "stray as empty str": (lambda: zelmicspi.Simulator(stray=""), TypeError, "stray must be an int, not str"),
    "extra as float": (lambda: zelmicspi.Simulator(extra=1.5), TypeError, "extra must be an int, not float"),
    "negative delay": (lambda: zelmicspi.Simulator(delay_ms=-1), ValueError, "delay_ms must be 0 to"),
    "ident above 16 bits": (lambda: zelmicspi.Simulator(ident=0x10000), ValueError, "ident must be 0 to 65535"),
    "truncate above 31 bits": (lambda: zelmicspi.Simulator(truncate=2**31), ValueError, "truncate must be 0 to"),
}


@pytest.mark.parametrize("call, error, message", list(CASES.values()), ids=list(CASES))
def test_nonsense_input_is_refused(call, error, message):
    trace.log("MARK")
    with pytest.raises(error) as raised:
        call()
    assert type(raised.value) is error
    assert message in str(raised.value)
    assert trace.last_line() == "MARK ", "nothing reached the library"


@pytest.mark.parametrize("text, number", [("0X2506", 0x2506), ("0x00ff", 0xFF), ("009478", 9478), ("quenvo_o2ref", 0x250E)])
def test_command_code_text_the_tool_takes(text, number):
    assert zelmicspi.command_code(text) == number
