"""The serial ports present, with the USB identity of the device behind each,
read as ``zelmic ports`` reads them (Linux: /dev and sysfs). The field names
are pyserial's ``ListPortInfo`` ones where they fit."""

from __future__ import annotations

import dataclasses
import errno
import os
import stat
import sys

if sys.platform != "win32":
    import fcntl
    import termios
from pathlib import Path
from typing import List, Optional, Tuple

_SERIAL_PREFIXES = ("ttyUSB", "ttyACM", "ttyS")


@dataclasses.dataclass(frozen=True)
class PortInfo:
    """One serial port. ``vid`` to ``location`` are None for a port that is
    no USB device (and a string the device does not give is None)."""

    device: str
    aliases: List[str]
    vid: Optional[int]
    pid: Optional[int]
    serial_number: Optional[str]
    manufacturer: Optional[str]
    product: Optional[str]
    interface: Optional[int]
    location: Optional[str]
    busy: bool

    @property
    def hwid(self) -> str:
        """"USB VID:PID=0403:6001 SER=A1B2C3", or "n/a", as pyserial gives it."""
        if self.vid is None:
            return "n/a"
        text = f"USB VID:PID={self.vid:04X}:{self.pid:04X}"
        return text + (f" SER={self.serial_number}" if self.serial_number else "")


def _attribute(folder: Path, name: str) -> Optional[str]:
    try:
        text = (folder / name).read_text(errors="replace").strip()
    except OSError:
        return None
    return text or None


def _hex_attribute(folder: Path, name: str) -> Optional[int]:
    text = _attribute(folder, name)
    try:
        return int(text, 16) if text is not None else None
    except ValueError:
        return None


def _usb_identity(sys_root: Path, name: str) -> dict:
    identity = dict.fromkeys(("vid", "pid", "serial_number", "manufacturer", "product", "interface", "location"))
    try:
        root = sys_root.resolve(strict=True)
        folder = (root / "class" / "tty" / name / "device").resolve(strict=True)
    except OSError:
        return identity
    # Up from the tty: the interface it belongs to, then the device above it.
    interface_folder = None
    while folder != root and root in folder.parents:
        if interface_folder is None and (folder / "bInterfaceNumber").exists():
            interface_folder = folder
        if (folder / "idVendor").exists() and (folder / "idProduct").exists():
            break
        folder = folder.parent
    else:
        return identity
    vid, pid = _hex_attribute(folder, "idVendor"), _hex_attribute(folder, "idProduct")
    if vid is None or pid is None:
        return identity
    identity.update(
        vid=vid,
        pid=pid,
        serial_number=_attribute(folder, "serial"),
        manufacturer=_attribute(folder, "manufacturer"),
        product=_attribute(folder, "product"),
        interface=_hex_attribute(interface_folder, "bInterfaceNumber") if interface_folder else None,
        location=(interface_folder or folder).name,
    )
    return identity


def _busy_or_absent(path: str) -> Optional[bool]:
    """Whether another program holds the port; None when no serial port
    answers at the name (most ttyS names have no UART behind them)."""
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError as error:
        if error.errno == errno.EBUSY:
            return True
        return False if error.errno in (errno.EACCES, errno.EPERM) else None
    try:
        try:
            termios.tcgetattr(fd)
        except termios.error:
            return None
        # The transports lock the line with flock, as do other serial programs.
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError as error:
            return error.errno == errno.EWOULDBLOCK
        fcntl.flock(fd, fcntl.LOCK_UN)
        return False
    finally:
        os.close(fd)


def open_failure_cause(path: str) -> Tuple[Optional[int], str]:
    """Why ``path`` can't be opened as a serial line: an errno and the cause
    in the tool's words ("permission denied: is the user in the dialout
    group?"); (None, "") when none is found."""
    if sys.platform == "win32":
        return None, ""
    try:
        mode = os.stat(path).st_mode
    except OSError as error:
        return error.errno, _cause_of(error.errno)
    if stat.S_ISDIR(mode):
        return errno.ENOTTY, "not a serial device (a directory)"
    if stat.S_ISREG(mode):
        return errno.ENOTTY, "not a serial device (a regular file)"
    if not stat.S_ISCHR(mode):
        return errno.ENOTTY, "not a serial device"
    try:
        fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError as error:
        return error.errno, _cause_of(error.errno)
    try:
        if not os.isatty(fd):
            return errno.ENOTTY, "not a serial device"
        try:
            termios.tcgetattr(fd)
        except termios.error:
            return errno.ENOTTY, "no serial port answers at this device"
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            return errno.EBUSY, "in use by another program"
        fcntl.flock(fd, fcntl.LOCK_UN)
        return None, ""
    finally:
        os.close(fd)


def _cause_of(error_number: Optional[int]) -> str:
    if error_number in (errno.ENOENT, errno.ENOTDIR):
        return "no such device; is it plugged in? (zelmicspi.list_ports() lists the serial devices)"
    if error_number in (errno.EACCES, errno.EPERM):
        return "permission denied: is the user in the dialout group?"
    if error_number == errno.EBUSY:
        return "in use by another program"
    if error_number in (errno.ENXIO, errno.ENODEV):
        return "no device answers at this name"
    return os.strerror(error_number) if error_number else ""


def _entries(folder: Path, prefix: str = "") -> List[str]:
    try:
        names = [name for name in os.listdir(folder) if name.startswith(prefix)]
    except OSError:
        return []
    return sorted(str(folder / name) for name in names)


def list_ports(*, _root: str = "/") -> List[PortInfo]:
    """The serial devices present, in name order: on Linux /dev/ttyUSB*,
    /dev/ttyACM* and the /dev/ttyS* that take line settings, with their
    /dev/serial/by-id and by-path names (``aliases``) and what sysfs tells
    of the USB device; ``busy`` when another program holds the port."""
    if sys.platform == "win32":
        raise NotImplementedError("list_ports() reads /dev and sysfs; on Windows, zelmic ports lists the COM ports")
    base = Path(_root)
    dev = base / "dev"
    aliases_of: dict = {}
    for kind in ("by-id", "by-path"):
        for link in _entries(dev / "serial" / kind):
            aliases_of.setdefault(os.path.realpath(link), []).append(link)
    found = []
    for prefix in _SERIAL_PREFIXES:
        for path in _entries(dev, prefix):
            busy = _busy_or_absent(path)
            if busy is None:
                continue
            name = os.path.basename(path)
            found.append(
                PortInfo(
                    device=path,
                    aliases=aliases_of.get(os.path.realpath(path), []),
                    busy=busy,
                    **_usb_identity(base / "sys", name),
                )
            )
    return found
