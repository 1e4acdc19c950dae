"""The exceptions every failed call raises, one class per kind of failure.

A result code that is not 0 becomes an exception: the library's own link
failures (-1, -2, -5) a :class:`LinkError`, its reply failures (-3, -4) a
:class:`ReplyError`, the transports' codes (-100 to -106) a
:class:`TransportError`, any other value a :class:`StatusError` (a status word
sent by the instrument). -6, a guarded call that failed inside the library,
is a plain :class:`Error`. Every message names the code as the ``zelmic`` tool
does, e.g. ``reading the ident (ZELMICSPI_GetIdent) failed: -2 (reply did not
arrive)``.

Every time-out is one class, :class:`ReplyTimeoutError` (a :class:`LinkError`
and the builtin :class:`TimeoutError`): a USB read that ran out of time (-2),
a serial exchange that did (-104), and a call that wants a status word (a
write, a setter, a read_write of size 0) whose USB reply did not come in
time, which the library reports as -3, as a reply too short; its trace
tells the two apart: ``... failed: -3 (reply did not arrive in time)``.

A device that can't be opened is an :class:`OpenError`, a
:class:`TransportError` that is also an :class:`OSError` with ``errno`` and
the cause in words.
"""

from __future__ import annotations

import builtins
from typing import Dict, Optional

# The names the public headers' lists give the codes, ZELMICSPI_RESULT_CODES
# and QUENVO_ERROR_CODES (a test keeps the two in step).
RESULT_NAMES: Dict[int, str] = {
    0: "success",
    -1: "request could not be written",
    -2: "reply did not arrive",
    -3: "reply had the wrong length",
    -4: "box list was empty",
    -5: "invalid device handle",
    -6: "library failed by an exception",
    -100: "handle not open",
    -101: "device can't be opened or configured",
    -102: "no free handle",
    -103: "I/O error, or the device vanished",
    -104: "no reply in time",
    -105: "bad reply frame",
    -106: "invalid argument",
}
STATUS_WORD_NAME = "status word from the instrument"
# What -3 means when the trace says the reply timed out.
TIMED_OUT_NAME = "reply did not arrive in time"

LINK_CODES = frozenset({-1, -2, -5})
ERR_READ = -2
QUENVO_ERR_OPEN = -101
QUENVO_ERR_IO = -103
QUENVO_ERR_TIMEOUT = -104
REPLY_CODES = frozenset({-3, -4})
ERR_LENGTH = -3
TRANSPORT_CODES = frozenset(range(-106, -99))


def describe_result(code: int) -> str:
    """A code with its meaning, as the tool prints it: ``-2 (reply did not arrive)``.

    Status words are shown in hex too, as instruments document them:
    ``257 (0x101, status word from the instrument)``.
    """
    if code in RESULT_NAMES:
        return f"{code} ({RESULT_NAMES[code]})"
    return f"{code} (0x{code & 0xFFFFFFFF:X}, {STATUS_WORD_NAME})"


class Error(Exception):
    """A call failed: ``code`` is its result code, the message names it."""

    code: int

    def __init__(self, code: int, what: str = "a zelmicspi call", meaning: Optional[str] = None) -> None:
        described = describe_result(code) if meaning is None else f"{code} ({meaning})"
        super().__init__(f"{what} failed: {described}")
        self.code = code


class LinkError(Error):
    """The exchange itself failed: the request was not written (-1), the reply
    did not arrive whole (-2: time-out, short count, hang-up on USB), or the
    handle is invalid (-5). Also a -3 whose reply, over USB, timed out."""


class ReplyError(Error):
    """A reply arrived but cannot be used: wrong length, no room for a status
    word, out of memory (-3), or an empty box list (-4)."""


class StatusError(Error):
    """The instrument refused the request: ``status`` is its status word
    (unsigned 32-bit; ``code`` holds the same value as the library returned it)."""

    status: int

    def __init__(self, code: int, what: str = "a zelmicspi call") -> None:
        super().__init__(code, what)
        self.status = code & 0xFFFFFFFF


class TransportError(Error):
    """A transport library failed (-100 to -106). ``device`` is the path when
    the failure was opening a device, else None."""

    device: Optional[str]

    def __init__(self, code: int, what: str = "a zelmicspi call", device: Optional[str] = None) -> None:
        super().__init__(code, what)
        self.device = device


class ReplyTimeoutError(LinkError, builtins.TimeoutError):
    """No reply came in time, on any line: a USB read whose time-out ran out
    (-2, or -3 for a call whose reply is a status word), a serial exchange
    that timed out (-104). Also the builtin :class:`TimeoutError`, as
    pyserial's users expect of a time-out."""

    def __init__(self, code: int, what: str = "a zelmicspi call", meaning: Optional[str] = None) -> None:
        LinkError.__init__(self, code, what, meaning)

    def __str__(self) -> str:
        return str(self.args[0])


class OpenError(TransportError, OSError):
    """A device that could not be opened: a :class:`TransportError` (-101)
    that is also an :class:`OSError`, with ``errno``, ``strerror`` (the cause
    in words, as the tool gives it: no such device, not a serial device,
    permission denied, in use by another program) and ``filename`` (the
    device). ``errno`` is None where no cause was found."""

    def __init__(self, code: int, what: str, device: str, error_number: Optional[int], cause: str) -> None:
        TransportError.__init__(self, code, what, device)
        message = str(self.args[0]) + (f": {cause}" if cause else "")
        self.args = (message,)
        self.errno = error_number
        self.strerror = cause or None
        self.filename = device

    def __str__(self) -> str:
        return str(self.args[0])


class WrongInstrumentError(Error):
    """Another instrument answered where this one was (after a replug): its
    serial number is ``found``, not ``expected``. ``code`` is None."""

    def __init__(self, device: str, expected: int, found: int) -> None:
        Exception.__init__(
            self, f"refused the instrument on {device}: serial number {found}, not {expected} as when it was opened"
        )
        self.code = None  # type: ignore[assignment]
        self.device = device
        self.expected = expected
        self.found = found


def error_for(code: int, what: str, device: Optional[str] = None, timed_out: bool = False) -> Error:
    """The exception for a non-zero result code; ``timed_out`` when the
    trace says the call's USB reply timed out, which makes a -2 or a -3 a
    ReplyTimeoutError (a serial -104 always is one)."""
    if timed_out and code == ERR_LENGTH:
        return ReplyTimeoutError(code, what, TIMED_OUT_NAME)
    if (timed_out and code == ERR_READ) or code == QUENVO_ERR_TIMEOUT:
        return ReplyTimeoutError(code, what)
    if code in LINK_CODES:
        return LinkError(code, what)
    if code in REPLY_CODES:
        return ReplyError(code, what)
    if code in TRANSPORT_CODES:
        return TransportError(code, what, device)
    if code in RESULT_NAMES:
        return Error(code, what)
    return StatusError(code, what)


def check(code: int, what: str) -> None:
    """Raise the exception for ``code`` unless it is 0."""
    if code != 0:
        raise error_for(code, what)
