"""The package's tables against the sources they copy: the public headers'
lists of command names and result names and their sizes, the library's
exported symbols on both systems (the Windows side cannot be loaded here, so
its names and stack sizes are checked against the DLLs' export lists), and
the trace line and default time-out the package relies on."""

import ctypes
import re

from conftest import REPOSITORY

from zelmicspi import _library, instrument, trace
from zelmicspi.codes import COMMAND_CODES
from zelmicspi.errors import RESULT_NAMES

HEADERS = [REPOSITORY / "include" / "zelmicspi.h", *sorted((REPOSITORY / "drivers" / "include").glob("*.h"))]


def header_constants():
    constants = {}
    for header in HEADERS:
        for name, value in re.findall(r"#define\s+(\w+)\s+\(?(-?(?:0x[0-9A-Fa-f]+|\d+))u?\)?", header.read_text()):
            constants[name] = int(value, 0)
    return constants


def header_list(name):
    """An X-macro list of the headers, ``#define NAME(X) X(CONSTANT, "text") ...``,
    as {the constant's value: the text}."""
    for header in HEADERS:
        found = re.search(rf"#define\s+{name}\(X\)((?:.*\\\n)*.*)", header.read_text())
        if found:
            constants = header_constants()
            return {constants[constant]: text for constant, text in re.findall(r'X\(\s*(\w+)\s*,\s*"([^"]*)"\s*\)', found[1])}
    raise AssertionError(f"no list {name} in the public headers")


def test_command_names_are_the_headers():
    assert COMMAND_CODES == {text: code for code, text in header_list("ZELMICSPI_COMMAND_CODES").items()}


def test_result_names_are_the_headers():
    library, transports = header_list("ZELMICSPI_RESULT_CODES"), header_list("QUENVO_ERROR_CODES")
    assert not library.keys() & transports.keys()
    assert RESULT_NAMES == {**library, **transports}


def test_sizes_are_the_headers():
    constants = header_constants()
    assert instrument.RECORD_SIZE == ctypes.sizeof(_library.Record7) == constants["ZELMICSPI_RECORD_SIZE"]
    assert instrument.BOX_SERIAL_SIZE == constants["ZELMICSPI_BOX_SERIAL_SIZE"]
    assert instrument.MAX_BOX_CAPACITY == constants["ZELMICSPI_MAX_BOX_CAPACITY"]


def windows_exports(definitions=REPOSITORY / "src" / "platform" / "win32" / "zelmicspi.def"):
    text = definitions.read_text()
    return [line.strip() for line in text.split("EXPORTS", 1)[1].splitlines() if line.strip() and not line.strip().startswith(";")]


def stack_bytes_on_win32(argtypes):
    # A pointer takes 4 bytes there; every argument fills a multiple of 4.
    pointers = (ctypes._Pointer, ctypes.c_void_p, ctypes.c_char_p)
    sizes = [4 if issubclass(argtype, pointers) else ctypes.sizeof(argtype) for argtype in argtypes]
    return sum((size + 3) // 4 * 4 for size in sizes)


def test_windows_calls_match_the_dlls_exports():
    # The Microsoft compiler's names of the C++ calls are aliases of GCC's:
    # "?SimpleRead@@...=_Z10SimpleRead...".
    aliases = dict(export.split("=", 1) for export in windows_exports() if export.startswith("?"))
    exports = [export for export in windows_exports() if not export.startswith("?")]
    stdcall = {name: int(size) for name, size in (export.split("@") for export in exports if "@" in export)}
    assert stdcall == {name: stack_bytes_on_win32(argtypes) for name, argtypes in _library.C_CALLS.items()}
    cxx = {export for export in exports if "@" not in export}
    assert cxx == {windows for _, windows, _, _ in _library.CXX_CALLS.values()}
    assert sorted(aliases.values()) == sorted(cxx)


def test_linux_cxx_symbols_match_the_version_script():
    script = (REPOSITORY / "src" / "zelmicspi.map").read_text()
    mangled = set(re.findall(r"(_Z\w+);", script))
    assert mangled == {linux for linux, _, _, _ in _library.CXX_CALLS.values()}


def test_windows_transport_calls_match_the_dlls_exports():
    for definitions, calls in [("quenvoUSB.def", _library.USB_CALLS), ("quenvoSerial.def", _library.SERIAL_CALLS)]:
        exports = dict(export.split("@") for export in windows_exports(REPOSITORY / "drivers" / "win32" / definitions))
        assert {name: int(exports[name]) for name in calls} == {name: stack_bytes_on_win32(argtypes) for name, argtypes in calls.items()}


def test_the_timed_out_line_is_the_librarys():
    header = (REPOSITORY / "common" / "trace_texts" / "trace_texts.h").read_text()
    texts = dict(re.findall(r'inline constexpr char (\w+)\[\] = "([^"]*)";', header))
    assert trace.TIMED_OUT_LINE == texts["lead_timeout"]
    assert trace.SHORT_COUNT_LINES == (texts["length_short"], texts["data_short"], texts["surplus_short"])


def test_the_default_timeout_is_the_transports():
    assert instrument.DEFAULT_TIMEOUT_MS == header_constants()["QUENVOUSB_DEFAULT_TIMEOUT_MS"]


def test_the_trace_files_name_and_room_are_the_headers():
    header = (REPOSITORY / "include" / "zelmicspi.h").read_text()
    assert re.search(r'#define ZELMICSPI_TRACE_FILE_NAME "([^"]+)"', header).group(1) == trace.FILE_NAME
    assert header_constants()["ZELMICSPI_TRACE_PATH_CAPACITY"] == trace.PATH_CAPACITY
