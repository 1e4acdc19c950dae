"""The library's trace: the latest line, the trace file and lines of your own.

Exchanges and typed calls leave trace lines (a prefix such as ``>>>`` or
``III`` and the bytes involved in hex, at most 10 bytes a line). The latest
line is always kept; after :func:`start_file` every line is also appended to
``zelmicLog.txt`` in the temporary directory, for the rest of the process.
"""

from __future__ import annotations

import ctypes
import os
from pathlib import Path
from typing import Optional

from ._library import WINDOWS, library
from ._bytes import input_bytes

FILE_NAME = "zelmicLog.txt"

# The longest path the library gives its trace file, in units (bytes on
# POSIX, UTF-16 code units on Windows), the terminator included; a test keeps
# it and FILE_NAME the public header's.
PATH_CAPACITY = 256

# A trace line is cut at 255 UTF-16 code units; one more for the terminator.
_LINE_UNITS = 256

# The USB link's line when no reply began within the time-out (a test keeps
# it the library's).
TIMED_OUT_LINE = "+++ read frame header identifier 0x22 failed (timeout)"


# The USB link's lines when the reply began but its time-out ran out before
# the rest came: a short count, traced with the bytes that did arrive.
SHORT_COUNT_LINES = (
    "+++ read frame header data length failed (less than 4 bytes)",
    "+++ read frame data failed (invalid length)",
    "+++ read dummy data failed (invalid length)",
)


def last_line() -> str:
    """The latest trace line, without its terminator ("" before the first)."""
    buffer = (ctypes.c_uint16 * _LINE_UNITS)()
    library().ZELMICSPI_GetLogLine(buffer, ctypes.sizeof(buffer))
    units = list(buffer)
    end = units.index(0) if 0 in units else len(units)
    return bytes(buffer)[: 2 * end].decode("utf-16-le", errors="replace")


def says_reply_timed_out() -> bool:
    """Whether the latest line is the USB link's: no reply in time. A line
    without bytes is its text and a space."""
    return last_line().rstrip(" ") == TIMED_OUT_LINE


def says_read_ran_out_of_time() -> bool:
    """Whether the latest line is the USB link's time-out, the reply begun
    or not (a read error, a hang-up, is not)."""
    line = last_line().rstrip(" ")
    return line == TIMED_OUT_LINE or any(line == short or line.startswith(short + " ") for short in SHORT_COUNT_LINES)


def file_path() -> Optional[Path]:
    """Where the trace file is (or will be) written, by the library's rule;
    None where the library writes no file at all: the temporary directory
    can't be learned, or its path, a separator and the file name would not
    fit in PATH_CAPACITY - 1 units. A test checks the rule against where the
    library's own lines land."""
    if WINDOWS:
        size = 261  # MAX_PATH + 1, the longest answer, and its terminator
        buffer = ctypes.create_unicode_buffer(size)
        length = ctypes.windll.kernel32.GetTempPathW(size, buffer)  # type: ignore[attr-defined]
        if length == 0 or length >= size:
            return None
        directory = buffer.value[:length]  # with its trailing separator
        units = len((directory + FILE_NAME).encode("utf-16-le")) // 2
        return Path(directory) / FILE_NAME if units < PATH_CAPACITY else None
    directory = os.fsencode(os.environ.get("TMPDIR") or "/tmp")
    # Trailing separators go, but the root's own; the library takes the
    # directory's bytes exactly as they are, whatever their encoding.
    directory = directory.rstrip(b"/") or b"/"
    path = directory + (b"" if directory == b"/" else b"/") + os.fsencode(FILE_NAME)
    return Path(os.fsdecode(path)) if len(path) < PATH_CAPACITY else None


def start_file() -> Optional[Path]:
    """Start the trace file and return its path (None when the library can
    write none: see :func:`file_path`).

    Any earlier file of that name is deleted; every later line of the
    process is appended to it (there is no call to stop). Each line costs an
    open, an append and a close, which slows exchanges down noticeably.
    """
    library().ZELMICSPI_StartLogging()
    return file_path()


def log(prefix: Optional[str], data: object = b"") -> None:
    """Add trace lines of your own: ``prefix``, then ``data`` in hex, at most
    10 bytes a line, each line starting with the prefix.

    ``prefix`` is text (a str) or None for none; bytes are refused with
    TypeError rather than guessed at, and a NUL character, where the
    library's text would end, with ValueError. ``data`` is any bytes-like
    object. At least one line is always written.
    """
    if prefix is not None and not isinstance(prefix, str):
        raise TypeError(f"the prefix must be a str or None, not {type(prefix).__name__}")
    payload = input_bytes(data, "data")
    text = None
    if prefix is not None:
        if "\0" in prefix:
            raise ValueError("the prefix holds a NUL character, where the library would end it")
        encoded = prefix.encode("utf-16-le") + b"\0\0"
        text = ctypes.create_string_buffer(encoded, len(encoded))
    library().LogData(text, payload or None, len(payload))


# The largest address a pointer of this process holds.
_MAX_ADDRESS = (1 << (8 * ctypes.sizeof(ctypes.c_void_p))) - 1


def set_log_callback(value: Optional[int]) -> None:
    """Store a pointer-sized value (an address, or None for NULL) in the
    library's callback slot (ZELMICSPI_SetLogCallback).

    Raises TypeError for anything but an int or None, and OverflowError, as
    Python does for an int that does not fit a C type, for an int outside 0
    to the largest address (2**64 - 1 in a 64-bit process), which would
    otherwise be cut to its low bits.

    The library never calls what the slot holds: it exists for applications
    built against it. Read trace lines with :func:`last_line` instead.
    """
    if value is not None and (isinstance(value, bool) or not isinstance(value, int)):
        raise TypeError(f"the callback slot holds an address (an int) or None, not {type(value).__name__}")
    if value is not None and not 0 <= value <= _MAX_ADDRESS:
        raise OverflowError(f"the callback slot holds an address from 0 to 0x{_MAX_ADDRESS:X}, not {value}")
    library().ZELMICSPI_SetLogCallback(value)
