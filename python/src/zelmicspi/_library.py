"""Finding and loading the library and its two transports, and the one table
of the calls this package makes into them.

The library is looked for, in this order:

1. next to the package (the shared libraries or DLLs copied into the
   ``zelmicspi`` package folder);
2. in the build or install directory named by the ``ZELMICSPI_DIR``
   environment variable (a CMake build tree or an installation prefix);
3. by the system loader (an installed library on its search path).

On Linux a place is asked for each library's SONAME (``libzelmicspi.so.1``)
before its bare ``.so`` name, which only the development package installs.
The first place that holds the library wins; nothing else is tried after a
place whose library fails to load, so that a broken build is reported rather
than silently replaced by another copy.
"""

from __future__ import annotations

import ctypes
import os
import sys
import sysconfig
import threading
from ctypes import POINTER, Structure, c_char_p, c_int32, c_uint8, c_uint16, c_uint32, c_void_p
from pathlib import Path
from typing import TYPE_CHECKING, Any, Callable, Dict, List, Optional, Sequence, Tuple

ENVIRONMENT_VARIABLE = "ZELMICSPI_DIR"

WINDOWS = sys.platform == "win32"


class LibraryNotFoundError(OSError):
    """The zelmicspi library (or a transport it imports) could not be loaded.

    The message lists every place that was searched and why each failed.
    """


RECORD_SIZE = 7


class Record7(Structure):
    """An NO2-addition or O2-reference record: 7 opaque bytes, passed by value."""

    _fields_ = [("bytes", c_uint8 * RECORD_SIZE)]


_u32 = c_uint32
_i32 = c_int32
_buffer = c_void_p  # a caller's byte buffer: bytes, a ctypes array or None

# The fifteen C calls of the library: __stdcall on 32-bit Windows. Every one
# returns a signed 32-bit result code.
C_CALLS: Dict[str, Tuple[type, ...]] = {
    "ZELMICSPI_TransceiveData": (_u32, _buffer, _u32, _buffer, _u32, POINTER(_u32)),
    "ZELMICSPI_Close": (_u32,),
    "ZELMICSPI_SetTimeout": (_u32, _u32),
    "ZELMICSPI_GetIdent": (_u32, POINTER(c_uint16)),
    "ZELMICSPI_GetSerialNumber": (_u32, POINTER(_u32)),
    "ZELMICSPI_CallMethod": (_u32, POINTER(_i32), _u32, _buffer, _u32),
    "ZELMICSPI_GetSerialNumberBox": (_u32, _buffer),
    "ZELMICSPI_SetNO2Addition": (_u32, Record7),
    "ZELMICSPI_GetNO2Addition": (_u32, POINTER(Record7)),
    "ZELMICSPI_SetO2Ref": (_u32, Record7),
    "ZELMICSPI_GetO2Ref": (_u32, POINTER(Record7)),
    "ZELMICSPI_GetBoxList": (_u32, POINTER(c_uint8), _buffer, _u32),
    "ZELMICSPI_StartLogging": (),
    "ZELMICSPI_GetLogLine": (_buffer, _u32),
    "ZELMICSPI_SetLogCallback": (c_void_p,),
}

# The four C++-linkage calls (plain cdecl everywhere), reached by their
# exported, mangled names. LogData's differs per system because its text
# type is wchar_t on Windows and char16_t elsewhere.
# name: (symbol on Linux, symbol on Windows, result type, argument types)
CXX_CALLS: Dict[str, Tuple[str, str, Optional[type], Tuple[type, ...]]] = {
    "LogData": ("_Z7LogDataPKDsPKhj", "_Z7LogDataPKwPKhj", None, (_buffer, _buffer, _u32)),
    "SimpleRead": ("_Z10SimpleReadjjPhjPj", "_Z10SimpleReadjjPhjPj", _i32, (_u32, _u32, _buffer, _u32, POINTER(_u32))),
    "SimpleWrite": ("_Z11SimpleWritejjPKhj", "_Z11SimpleWritejjPKhj", _i32, (_u32, _u32, _buffer, _u32)),
    "SimpleReadWrite": (
        "_Z15SimpleReadWritejjjPKhjPhjPj",
        "_Z15SimpleReadWritejjjPKhjPhjPj",
        _i32,
        (_u32, _u32, _u32, _buffer, _u32, _buffer, _u32, POINTER(_u32)),
    ),
}

# What the package calls in the transports directly: opening a connection,
# the USB read, purge and time-out that settle a line after a failure, and
# the process-wide block-mode switch. All __stdcall on 32-bit Windows, all
# returning a result code.
USB_CALLS: Dict[str, Tuple[type, ...]] = {
    "QUENVOUSB_Open": (c_char_p, _u32, POINTER(_u32)),
    "QUENVOUSB_Read": (_u32, _buffer, _u32, POINTER(_u32)),
    "QUENVOUSB_Purge": (_u32,),
    "QUENVOUSB_SetTimeout": (_u32, _u32),
}
SERIAL_CALLS: Dict[str, Tuple[type, ...]] = {
    "QUENVOSERIAL_Open": (c_char_p, _u32, POINTER(_u32)),
    "QUENVOSERIAL_SetBlockmode": (_i32,),
    "QUENVOSERIAL_IsBlockmode": (),
}

# The major version of the library this package is written for: the
# libraries' SONAMEs end in it (libzelmicspi.so.1). The runtime package ships
# only those names; the bare .so is the development package's link, which
# may point at another major version.
ABI_MAJOR = 1

WINDOWS_FILE_NAMES = {"zelmicspi": "zelmicspi.dll", "usb": "quenvoUSB.dll", "serial": "quenvoSerial.dll"}
POSIX_FILE_NAMES = {"zelmicspi": "libzelmicspi.so", "usb": "libquenvoUSB.so", "serial": "libquenvoSerial.so"}
FILE_NAMES = WINDOWS_FILE_NAMES if WINDOWS else POSIX_FILE_NAMES


def _names(kind: str) -> List[str]:
    """The file names a library goes by, in the order they are tried, in a
    folder and by the system loader: on Linux its SONAME first, then the
    development link."""
    if WINDOWS:
        return [WINDOWS_FILE_NAMES[kind]]
    name = POSIX_FILE_NAMES[kind]
    return [f"{name}.{ABI_MAJOR}", name]

# Where the libraries sit below a build tree (src/, drivers/) or an
# installation prefix (lib/ and its variants; bin/ for Windows DLLs).
_SUBDIRECTORIES = ["", "src", "drivers", "lib", "lib64", "bin"]


class Library:
    """The loaded library and transports, with every call prototyped."""

    def __init__(self, path: Path, handles: Dict[str, object]) -> None:
        self.path = path
        zelmicspi, usb, serial = handles["zelmicspi"], handles["usb"], handles["serial"]
        for name, argtypes in C_CALLS.items():
            self._bind(zelmicspi, name, name, _i32, argtypes)
        # The C++ calls are cdecl even in a DLL whose C calls are __stdcall.
        cxx = ctypes.CDLL(str(path), handle=zelmicspi._handle) if WINDOWS else zelmicspi  # type: ignore[attr-defined]
        for name, (linux_symbol, windows_symbol, restype, argtypes) in CXX_CALLS.items():
            self._bind(cxx, name, windows_symbol if WINDOWS else linux_symbol, restype, argtypes)
        for name, argtypes in USB_CALLS.items():
            self._bind(usb, name, name, _i32, argtypes)
        for name, argtypes in SERIAL_CALLS.items():
            self._bind(serial, name, name, _i32, argtypes)

    if TYPE_CHECKING:
        # The calls are bound from the tables above, by name.
        def __getattr__(self, name: str) -> Callable[..., Any]: ...

    def _bind(self, library: object, name: str, symbol: str, restype: Optional[type], argtypes: Sequence[type]) -> None:
        try:
            function = getattr(library, symbol)
        except AttributeError:
            raise LibraryNotFoundError(f"{self.path} has no {symbol} (the call {name}): not a zelmicspi build") from None
        function.restype = restype
        function.argtypes = list(argtypes)
        setattr(self, name, function)


def _tree(root: Path) -> List[Path]:
    directories = [root / sub if sub else root for sub in _SUBDIRECTORIES]
    multiarch = sysconfig.get_config_var("MULTIARCH")
    if multiarch:
        directories.append(root / "lib" / multiarch)
    return directories


def _search_places() -> List[Tuple[str, Path, List[Path]]]:
    """(label, root, the directories searched under it), in the order tried."""
    package = Path(__file__).resolve().parent
    places = [("next to the package", package, [package])]
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    if named:
        places.append((f"${ENVIRONMENT_VARIABLE}", Path(named), _tree(Path(named))))
    return places


def _find_file(directories: Sequence[Path], kind: str) -> Optional[Path]:
    names = _names(kind)
    for directory in directories:
        for name in names:
            if (directory / name).is_file():
                return directory / name
        if not WINDOWS and directory.is_dir():
            # A copy of the real file alone (libzelmicspi.so.1.0.0), of the same major version.
            versioned = sorted(directory.glob(f"{names[0]}.*"))
            if versioned:
                return versioned[0]
    return None


def _load(path: Path) -> object:
    if WINDOWS:
        # A full path makes Windows look for the DLL's own imports in its
        # folder too (the transports beside the library).
        return ctypes.WinDLL(str(path))  # type: ignore[attr-defined]
    return ctypes.CDLL(str(path))


def _load_from(directories: List[Path]) -> Optional[Library]:
    found = _find_file(directories, "zelmicspi")
    if found is None:
        return None
    handles: Dict[str, object] = {}
    # The transports go first, from the same tree, so that the library's
    # imports resolve to them whatever its run path says.
    for kind in ("usb", "serial"):
        transport = _find_file([found.parent] + directories, kind)
        if transport is not None:
            if WINDOWS:
                os.add_dll_directory(str(transport.parent))  # type: ignore[attr-defined]
            handles[kind] = _load(transport)
    handles["zelmicspi"] = _load(found)
    for kind in ("usb", "serial"):
        # On Linux the library's handle also finds the symbols of what it
        # imports, so a transport taken from the loader's path serves as well.
        if kind not in handles:
            handles[kind] = _load(Path(_names(kind)[0])) if WINDOWS else handles["zelmicspi"]
    return Library(found, handles)


def _load_from_system() -> Tuple[Optional[Library], str]:
    failures = []
    for name in _names("zelmicspi"):
        try:
            main = _load(Path(name))
        except OSError as error:
            failures.append(f"{name}: {error}")
            continue
        handles = {"zelmicspi": main}
        for kind in ("usb", "serial"):
            handles[kind] = _load(Path(_names(kind)[0])) if WINDOWS else main
        return Library(Path(name), handles), ""
    return None, "; ".join(failures)


def _bitness_hint() -> str:
    # A DLL of the other width fails to load with a message that doesn't say so.
    if not WINDOWS:
        return ""
    bits = 8 * ctypes.sizeof(ctypes.c_void_p)
    return f" (this Python is {bits}-bit: it loads only the DLLs of the -win{bits} zip)"


def load() -> Library:
    """Find and load the library, or raise LibraryNotFoundError naming where it looked."""
    looked = []
    for label, root, directories in _search_places():
        try:
            library = _load_from(directories)
        except OSError as error:
            raise LibraryNotFoundError(f"zelmicspi: the library in {root} ({label}) failed to load: {error}{_bitness_hint()}") from error
        if library is not None:
            return library
        below = [f"{directory.relative_to(root)}/" for directory in directories if directory != root]
        looked.append(f"{label}: {root}" + (f" (and {', '.join(below)})" if below else ""))
    if os.environ.get(ENVIRONMENT_VARIABLE) is None:
        looked.append(f"${ENVIRONMENT_VARIABLE}: not set")
    library, failure = _load_from_system()
    if library is not None:
        return library
    looked.append(f"the system loader: {failure}")
    raise LibraryNotFoundError(
        f"zelmicspi: the library ({FILE_NAMES['zelmicspi']}) was not found{_bitness_hint()}; looked in "
        + "; ".join(looked)
        + f". Set {ENVIRONMENT_VARIABLE} to the build or install directory."
    )


_lock = threading.Lock()
_library: Optional[Library] = None


def _new_lock_in_child() -> None:
    # A forked child has only the thread that forked. Had another thread the
    # lock, loading, the child would wait for it for ever; made anew, it lets
    # the child load the library itself if that load had not finished.
    global _lock
    _lock = threading.Lock()


if hasattr(os, "register_at_fork"):  # not on Windows, which has no fork
    os.register_at_fork(after_in_child=_new_lock_in_child)


def library() -> Library:
    """The process's one loaded library, loaded on first use."""
    global _library
    if _library is None:
        with _lock:
            if _library is None:
                _library = load()
    return _library
