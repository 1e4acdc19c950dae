"""An open connection to the instrument, and the two calls that open one."""

from __future__ import annotations

import ctypes
import os
import threading
import weakref
from ctypes import byref, c_int32, c_uint8, c_uint16, c_uint32
from typing import Callable, Dict, List, NamedTuple, Optional, Tuple, Union

from . import trace
from ._bytes import input_bytes, size_argument
from ._library import RECORD_SIZE, WINDOWS, Library, Record7, library
from .codes import CommandCode, command_code
from .errors import ERR_LENGTH, Error, check, error_for

Device = Union[str, "os.PathLike[str]"]

# The header's ZELMICSPI_BOX_SERIAL_SIZE and ZELMICSPI_MAX_BOX_CAPACITY (a
# test keeps them so, and RECORD_SIZE its ZELMICSPI_RECORD_SIZE).
BOX_SERIAL_SIZE = 4
MAX_BOX_CAPACITY = 32767
DEFAULT_TIMEOUT_MS = 1000  # the USB transport's (a test keeps it the header's)

# The failures after which the instrument's reply may still be on its way
# over USB: the request not written (part of it may have gone out), the reply
# not whole, too short (a write's or a setter's time-out is also -3), or a
# guarded call that gave up part-way (-6). A status word, an empty box list
# (-4) or a bad handle (-5) leave nothing: the whole reply came, or nothing
# went out.
REPLY_MAY_BE_IN_FLIGHT = frozenset({-1, -2, -3, -6})

# Quiet means no byte for one time-out, and never less than half a second:
# an instrument that missed a short time-out is seldom much later than that.
# A line that never goes quiet is given up on after a while.
_LEAST_QUIET_MS = 500
_MOST_QUIET_ROUNDS = 20


class Identity(NamedTuple):
    """What identifies the instrument: its ident and serial number."""

    ident: int
    serial_number: int


class BoxList(NamedTuple):
    """The box list: the reply's leading byte (the number of boxes) and the
    2-byte entries, as many as the leading byte counts and the capacity held."""

    leading: int
    entries: List[int]


# Block mode is one switch for the whole serial transport: the open serial
# instruments of a process must all agree on it, or switching it for one
# would break the others' exchanges.
_serial_lock = threading.Lock()
_serial_open: Dict[bool, int] = {False: 0, True: 0}

# The instruments not yet collected, for the fork handler below.
_instruments: "weakref.WeakSet[Instrument]" = weakref.WeakSet()


def _new_locks_in_child() -> None:
    # A forked child has only the thread that forked: a lock that another
    # thread held (an instrument's for a whole call, up to its time-out)
    # would stay held there for ever. The child makes them anew. What they
    # guard is whole: no Python object is left half-changed at a fork, and
    # the call that held the lock is the parent's (the library makes its own
    # locks anew in the child too).
    global _serial_lock
    _serial_lock = threading.Lock()
    for instrument in list(_instruments):
        instrument._lock = threading.Lock()


if hasattr(os, "register_at_fork"):  # not on Windows, which has no fork
    os.register_at_fork(after_in_child=_new_locks_in_child)


def _device_path(device: Device) -> Tuple[str, bytes]:
    """The device's path as text, and as the bytes the transports take.

    Refused before anything is opened: a path that is not text (TypeError),
    and one with a NUL character (ValueError, as Python's own file calls do),
    which the transports would cut there and open another device.
    """
    text = os.fspath(device)
    if not isinstance(text, str):
        raise TypeError(f"device must be a str or a path, not {type(device).__name__}")
    if "\0" in text:
        raise ValueError(f"device path holds a NUL character: {text!r}")
    # The Windows transports take the ANSI code page; POSIX paths are bytes.
    return text, text.encode("mbcs") if WINDOWS else os.fsencode(text)


class Instrument:
    """An open connection to the instrument, from :func:`open_usb` or :func:`open_serial`.

    Use it as a context manager, or call :meth:`close`. Every call raises a
    :class:`zelmicspi.Error` subclass when the library reports a failure, and
    ValueError once the instrument is closed.

    A late reply is never taken for the next call's: over USB, after a
    failure whose reply may still be on its way (-1, -2, -3 or -6), the call
    waits until the line has been quiet for the time-out (at least 500 ms),
    discards what came (QUENVOUSB_Purge) and only then raises. A serial line
    needs none: its transport discards stale input at every exchange.

    Threads: an instrument may be shared by threads. Its calls run one at a
    time (raw :meth:`transceive` exchanges included, which the library itself
    does not serialise), and the command calls of all instruments one at a
    time in the library; ctypes lets other Python threads run meanwhile.

    The identity (ident and serial number) that command requests carry is
    one per process in the library: it is whatever the latest
    :meth:`identify` of any instrument read.

    Attributes: ``device`` (the path it was opened with), ``link``
    (``"usb"`` or ``"serial"``), ``block_mode``, and ``ident`` and
    ``serial_number`` (None until identified).
    """

    ident: Optional[int]
    serial_number: Optional[int]

    def __init__(self, lib: Library, handle: int, device: str, link: str, block_mode: bool) -> None:
        # Made by open_usb and open_serial, which own the handle until here.
        self._lib = lib
        self._handle: Optional[int] = handle
        self._lock = threading.Lock()
        self._timeout_ms = DEFAULT_TIMEOUT_MS
        _instruments.add(self)
        self.device = device
        self.link = link
        self.block_mode = block_mode
        self.ident = None
        self.serial_number = None

    # ---- state ---------------------------------------------------------

    @property
    def handle(self) -> int:
        """The device handle the library knows the connection by."""
        with self._lock:
            return self._live()

    @property
    def closed(self) -> bool:
        """True once :meth:`close` has run."""
        return self._handle is None

    def _live(self) -> int:
        handle = self._handle
        if handle is None:
            raise ValueError(f"the instrument on {self.device} is closed")
        return handle

    def close(self) -> None:
        """Close the connection (waiting for a call under way on another
        thread). Closing twice does nothing. Raises TransportError if the
        transport reports a failure; the instrument is closed all the same."""
        with self._lock:
            handle, self._handle = self._handle, None
            if handle is None:
                return
            result = self._lib.ZELMICSPI_Close(handle)
        if self.link == "serial":
            with _serial_lock:
                _serial_open[self.block_mode] -= 1
        check(result, "closing the device (ZELMICSPI_Close)")

    def __enter__(self) -> "Instrument":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            if self._handle is not None:
                self.close()
        except Exception:
            pass

    def __repr__(self) -> str:
        mode = " block mode" if self.block_mode else ""
        state = "closed" if self._handle is None else f"handle 0x{self._handle:X}"
        ident = "" if self.ident is None else f" ident 0x{self.ident:04X} serial number {self.serial_number}"
        return f"<zelmicspi.Instrument {self.link}{mode} {self.device} {state}{ident}>"

    def _call(self, function: Callable[..., int], what: str, *args: object) -> None:
        with self._lock:
            handle = self._live()
            self._check(handle, function(handle, *args), what)

    def _check(self, handle: int, result: int, what: str, settle: bool = True) -> None:
        """Raise the exception for a failed call, once a late reply it may
        have left on a USB line is gone (unless ``settle`` is false). Called
        with the lock held, so that no call of this instrument goes between."""
        if result == 0:
            return
        if self.link != "usb":
            raise error_for(result, what)
        # The trace is read first: it is the call's latest line only until
        # the next exchange.
        timed_out = result == ERR_LENGTH and trace.says_reply_timed_out()
        error: Error = error_for(result, what, timed_out=timed_out)
        if settle and result in REPLY_MAY_BE_IN_FLIGHT:
            self._settle(handle)
        raise error

    def _settle(self, handle: int) -> None:
        """Wait until the line has been quiet for a while, then discard what
        is left, and restore the time-out."""
        lib = self._lib
        if lib.QUENVOUSB_SetTimeout(handle, max(self._timeout_ms, _LEAST_QUIET_MS)) != 0:
            return
        scratch = ctypes.create_string_buffer(256)
        count = c_uint32(0)
        for _ in range(_MOST_QUIET_ROUNDS):
            if lib.QUENVOUSB_Read(handle, scratch, len(scratch), byref(count)) != 0 or count.value == 0:
                break
        lib.QUENVOUSB_Purge(handle)
        lib.QUENVOUSB_SetTimeout(handle, self._timeout_ms)

    # ---- link ----------------------------------------------------------

    def transceive(self, request: object, capacity: int) -> bytes:
        """Exchange one raw request (any bytes-like object) and return the
        reply, at most ``capacity`` bytes (a longer reply is cut).

        On USB the request goes out in a frame as given; on a serial line out
        of block mode a command request is rewritten in a copy, as the
        library does for every command.
        """
        data = input_bytes(request, "request")
        capacity = size_argument(capacity, "capacity")
        reply = ctypes.create_string_buffer(max(capacity, 1))
        received = c_uint32(0)
        self._call(
            self._lib.ZELMICSPI_TransceiveData,
            "exchanging a raw request (ZELMICSPI_TransceiveData)",
            data,
            len(data),
            reply,
            capacity,
            byref(received),
        )
        return reply.raw[: min(received.value, capacity)]

    def set_timeout(self, milliseconds: int) -> None:
        """Set the USB read time-out (default 1000 ms). A serial line keeps the
        library's own time-outs: there this does nothing."""
        milliseconds = size_argument(milliseconds, "milliseconds")
        self._call(self._lib.ZELMICSPI_SetTimeout, "setting the time-out (ZELMICSPI_SetTimeout)", milliseconds)
        self._timeout_ms = milliseconds

    def purge(self) -> None:
        """Discard what waits in both directions of a USB line, the bytes the
        transport read ahead included (QUENVOUSB_Purge). A serial line needs
        none: its transport discards stale input before every exchange, so
        there this does nothing."""
        if self.link == "usb":
            self._call(self._lib.QUENVOUSB_Purge, "purging the line (QUENVOUSB_Purge)")
        else:
            with self._lock:
                self._live()

    # ---- identification --------------------------------------------------

    def identify(self) -> Identity:
        """Ask the instrument for its ident and serial number, keep them in
        :attr:`ident` and :attr:`serial_number`, and make them the identity
        every later command request of the process carries."""
        return self._identify(settle=True)

    def _identify(self, settle: bool) -> Identity:
        ident = c_uint16(0)
        serial_number = c_uint32(0)
        with self._lock:
            handle = self._live()
            self._check(
                handle,
                self._lib.ZELMICSPI_GetIdent(handle, byref(ident)),
                "reading the ident (ZELMICSPI_GetIdent)",
                settle,
            )
            self._check(
                handle,
                self._lib.ZELMICSPI_GetSerialNumber(handle, byref(serial_number)),
                "reading the serial number (ZELMICSPI_GetSerialNumber)",
                settle,
            )
            self.ident, self.serial_number = ident.value, serial_number.value
        return Identity(ident.value, serial_number.value)

    # ---- typed settings --------------------------------------------------

    def box_serial(self) -> bytes:
        """The box serial number (command 0x2100): 4 bytes as they arrive."""
        serial = ctypes.create_string_buffer(BOX_SERIAL_SIZE)
        self._call(
            self._lib.ZELMICSPI_GetSerialNumberBox,
            "reading the box serial number (ZELMICSPI_GetSerialNumberBox)",
            serial,
        )
        return serial.raw

    def no2_addition(self) -> bytes:
        """The NO2-addition record (command 0x2506): 7 bytes."""
        record = Record7()
        self._call(self._lib.ZELMICSPI_GetNO2Addition, "reading the NO2 addition (ZELMICSPI_GetNO2Addition)", byref(record))
        return bytes(record)

    def set_no2_addition(self, record: object) -> None:
        """Write the NO2-addition record: exactly 7 bytes (ValueError otherwise)."""
        value = Record7.from_buffer_copy(input_bytes(record, "an NO2-addition record", RECORD_SIZE))
        self._call(self._lib.ZELMICSPI_SetNO2Addition, "writing the NO2 addition (ZELMICSPI_SetNO2Addition)", value)

    def o2_reference(self) -> bytes:
        """The O2-reference record (command 0x250E): 7 bytes."""
        record = Record7()
        self._call(self._lib.ZELMICSPI_GetO2Ref, "reading the O2 reference (ZELMICSPI_GetO2Ref)", byref(record))
        return bytes(record)

    def set_o2_reference(self, record: object) -> None:
        """Write the O2-reference record: exactly 7 bytes (ValueError otherwise)."""
        value = Record7.from_buffer_copy(input_bytes(record, "an O2-reference record", RECORD_SIZE))
        self._call(self._lib.ZELMICSPI_SetO2Ref, "writing the O2 reference (ZELMICSPI_SetO2Ref)", value)

    def box_list(self, capacity: int = 16) -> BoxList:
        """The box list (command 0x2604), with room for ``capacity`` entries
        (0 to 32767).

        The library does not say how many bytes came: the entries are as
        many as the leading byte counts, at most ``capacity``. A leading byte
        above ``capacity`` means the list did not fit: ask again with more.
        """
        capacity = size_argument(capacity, "capacity")
        if capacity > MAX_BOX_CAPACITY:
            raise ValueError(f"capacity must be 0 to {MAX_BOX_CAPACITY}, got {capacity}")
        leading = c_uint8(0)
        entries = ctypes.create_string_buffer(max(2 * capacity, 1))
        self._call(self._lib.ZELMICSPI_GetBoxList, "listing the boxes (ZELMICSPI_GetBoxList)", byref(leading), entries, capacity)
        raw = entries.raw
        shown = min(leading.value, capacity)
        return BoxList(leading.value, [int.from_bytes(raw[2 * i : 2 * i + 2], "little") for i in range(shown)])

    # ---- generic command access -----------------------------------------

    def read(self, code: CommandCode, size: int = 256) -> bytes:
        """Read a command's value: the reply, at most ``size`` bytes. No
        length or status test is made: a status word comes back as data."""
        number = command_code(code)
        size = size_argument(size, "size")
        reply = ctypes.create_string_buffer(max(size, 1))
        received = c_uint32(0)
        self._call(self._lib.SimpleRead, f"SimpleRead of 0x{number:04X}", number, reply, size, byref(received))
        return reply.raw[: min(received.value, size)]

    def write(self, code: CommandCode, data: object = b"") -> None:
        """Write a command with ``data`` (any bytes-like object) as payload.
        A status word the instrument refuses it with raises StatusError."""
        number = command_code(code)
        payload = input_bytes(data, "data")
        self._call(self._lib.SimpleWrite, f"SimpleWrite of 0x{number:04X}", number, payload, len(payload))

    def read_write(self, code: CommandCode, data: Optional[object] = None, write: bool = False, size: int = 0) -> bytes:
        """Read, write or both: the write flag set when ``write`` is true,
        ``data`` as payload (none when None).

        With ``size`` above 0 the reply, at most ``size`` bytes, is returned
        without a status test; with 0 the reply must be a status word (0, or
        StatusError is raised) and b"" is returned.
        """
        number = command_code(code)
        payload = b"" if data is None else input_bytes(data, "data")
        size = size_argument(size, "size")
        reply = ctypes.create_string_buffer(max(size, 1))
        received = c_uint32(0)
        self._call(
            self._lib.SimpleReadWrite,
            f"SimpleReadWrite of 0x{number:04X}",
            number,
            1 if write else 0,
            payload,
            len(payload),
            reply,
            size,
            byref(received),
        )
        return reply.raw[: min(received.value, size)] if size else b""

    def call(self, code: CommandCode, data: object = b"") -> int:
        """Invoke a command with ``data`` as payload and return the signed
        32-bit value its 8-byte reply starts with."""
        number = command_code(code)
        payload = input_bytes(data, "data")
        result = c_int32(0)
        self._call(
            self._lib.ZELMICSPI_CallMethod,
            f"ZELMICSPI_CallMethod of 0x{number:04X}",
            byref(result),
            number,
            payload,
            len(payload),
        )
        return result.value


def _identify_or_close(instrument: Instrument, identify: bool) -> Instrument:
    if identify:
        try:
            # A failure closes the line, and opening it again discards what
            # came late: no need to wait for it to go quiet.
            instrument._identify(settle=False)
        except BaseException:
            instrument.close()
            raise
    return instrument


def open_usb(device: Device, baud: int = 0, timeout_ms: Optional[int] = None, *, identify: bool = True) -> Instrument:
    """Open the instrument on a USB line (a tty path; on Windows ``COM3``),
    or at a serial device server: ``socket://HOST:PORT`` (raw TCP) or
    ``rfc2217://HOST:PORT`` (Telnet with the COM port option).

    ``baud`` 0 is 115200. ``timeout_ms`` sets the read time-out (default
    1000 ms). The instrument is identified on open unless ``identify`` is
    false. Raises TransportError (with ``device``) when the device can't be
    opened, and the identification's error if that fails.
    """
    path, encoded = _device_path(device)
    baud = size_argument(baud, "baud")
    if timeout_ms is not None:
        timeout_ms = size_argument(timeout_ms, "timeout_ms")
    lib = library()
    handle = c_uint32(0)
    result = lib.QUENVOUSB_Open(encoded, baud, byref(handle))
    if result != 0:
        raise error_for(result, f"opening USB device {path} (QUENVOUSB_Open)", device=str(path))
    instrument = Instrument(lib, handle.value, str(path), "usb", False)
    try:
        if timeout_ms is not None:
            instrument.set_timeout(timeout_ms)
    except BaseException:
        instrument.close()
        raise
    return _identify_or_close(instrument, identify)


def open_serial(device: Device, baud: int = 0, block_mode: bool = False, *, identify: bool = True) -> Instrument:
    """Open the instrument on an RS-232 line (a tty path; on Windows
    ``COM3``), or at a serial device server (``socket://HOST:PORT``,
    ``rfc2217://HOST:PORT``), as :func:`open_usb`.

    ``block_mode`` switches the serial transport's block mode, which is one
    switch for the whole process: opening in one mode while a serial
    instrument is open in the other raises ValueError. The instrument is
    identified on open unless ``identify`` is false.
    """
    path, encoded = _device_path(device)
    baud = size_argument(baud, "baud")
    block_mode = bool(block_mode)
    lib = library()
    handle = c_uint32(0)
    with _serial_lock:
        if _serial_open[not block_mode]:
            raise ValueError(
                f"block mode is one switch for the whole process and {_serial_open[not block_mode]} serial "
                f"instrument(s) are open with block_mode={not block_mode}"
            )
        lib.QUENVOSERIAL_SetBlockmode(1 if block_mode else 0)
        result = lib.QUENVOSERIAL_Open(encoded, baud, byref(handle))
        if result != 0:
            raise error_for(result, f"opening serial device {path} (QUENVOSERIAL_Open)", device=str(path))
        _serial_open[block_mode] += 1
    return _identify_or_close(Instrument(lib, handle.value, str(path), "serial", block_mode), identify)
