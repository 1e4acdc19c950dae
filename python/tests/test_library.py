"""Finding the library: next to the package, through $ZELMICSPI_DIR, by the
system loader, and the error that says where it looked. Each case runs in a
fresh interpreter, since a process loads the library once."""

import json
import os
import shutil
import subprocess
import sys
import sysconfig

import pytest
from conftest import BUILD, REPOSITORY

TRANSPORTS = ["libquenvoUSB.so", "libquenvoSerial.so"]

PROBE = """
import json, zelmicspi
try:
    path = str(zelmicspi.library_path())
    # Which transport files the process mapped.
    maps = [line.split()[-1] for line in open("/proc/self/maps") if "quenvo" in line]
    print(json.dumps({"path": path, "transports": sorted(set(maps))}))
except zelmicspi.LibraryNotFoundError as error:
    print(json.dumps({"error": str(error)}))
"""


def built_libraries():
    yield BUILD / "src" / "libzelmicspi.so"
    yield BUILD / "drivers" / "libquenvoUSB.so"
    yield BUILD / "drivers" / "libquenvoSerial.so"


def copy_libraries(directory):
    directory.mkdir(parents=True, exist_ok=True)
    for library in built_libraries():
        shutil.copy(library.resolve(), directory / library.name)


def runtime_package_layout(directory):
    """The libraries as the runtime package installs them: each real file
    under its full version, and the SONAME link the build made to it; no
    bare .so, which only the development package has."""
    directory.mkdir(parents=True, exist_ok=True)
    loaded = {}
    for library in built_libraries():
        real = library.resolve()
        soname = os.readlink(library)
        shutil.copy(real, directory / real.name)
        (directory / soname).symlink_to(real.name)
        loaded[library.name] = (soname, str(directory / real.name))
    # What a probe finds: the library by its SONAME, and the transport files mapped.
    return {
        "path": str(directory / loaded["libzelmicspi.so"][0]),
        "transports": sorted(loaded[name][1] for name in TRANSPORTS),
    }


def probe(package_root, environment_dir=None, library_path=None):
    env = {key: value for key, value in os.environ.items() if key not in ("ZELMICSPI_DIR", "LD_LIBRARY_PATH")}
    if environment_dir is not None:
        env["ZELMICSPI_DIR"] = str(environment_dir)
    if library_path is not None:
        env["LD_LIBRARY_PATH"] = str(library_path)
    env["PYTHONPATH"] = str(package_root)
    run = subprocess.run([sys.executable, "-c", PROBE], env=env, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


@pytest.fixture
def package_copy(tmp_path):
    """The package alone, in a folder of its own, without any library."""
    root = tmp_path / "site"
    shutil.copytree(REPOSITORY / "python" / "src" / "zelmicspi", root / "zelmicspi", ignore=shutil.ignore_patterns("__pycache__"))
    return root


def test_found_next_to_the_package(package_copy):
    copy_libraries(package_copy / "zelmicspi")
    found = probe(package_copy)
    assert found["path"] == str(package_copy / "zelmicspi" / "libzelmicspi.so")
    assert found["transports"] == sorted(str(package_copy / "zelmicspi" / name) for name in TRANSPORTS)


def test_found_in_a_build_tree_named_by_the_environment(package_copy):
    found = probe(package_copy, BUILD)
    # By its SONAME, the link the build makes beside the bare name.
    assert found["path"] == str(BUILD / "src" / os.readlink(BUILD / "src" / "libzelmicspi.so"))


def test_found_in_an_install_prefix_with_its_own_transports(package_copy, tmp_path):
    prefix = tmp_path / "prefix"
    copy_libraries(prefix / "lib")
    found = probe(package_copy, prefix)
    assert found["path"] == str(prefix / "lib" / "libzelmicspi.so")
    # The library's run path names the build tree; the prefix's transports win.
    assert found["transports"] == sorted(str(prefix / "lib" / name) for name in TRANSPORTS)


# Files that are no libraries stand for what must not be loaded: were one
# taken, the load would fail.
@pytest.mark.parametrize(
    "others",
    [
        pytest.param([], id="runtime package alone"),
        pytest.param(["libzelmicspi.so.0"], id="an older major version left behind"),
        pytest.param(["libzelmicspi.so", "libquenvoUSB.so", "libquenvoSerial.so"], id="development links of another major version"),
    ],
)
def test_found_in_an_install_prefix_by_soname(package_copy, tmp_path, others):
    prefix = tmp_path / "usr"
    libdir = prefix / "lib" / (sysconfig.get_config_var("MULTIARCH") or "")
    expected = runtime_package_layout(libdir)
    for name in others:
        (libdir / name).write_bytes(b"not a shared library")
    assert probe(package_copy, prefix) == expected


def test_found_by_the_system_loader_by_soname(package_copy, tmp_path):
    libdir = tmp_path / "lib"
    expected = runtime_package_layout(libdir)
    expected["path"] = os.path.basename(expected["path"])
    assert probe(package_copy, library_path=libdir) == expected


def test_not_found_names_every_place_it_looked(package_copy, tmp_path):
    empty = tmp_path / "empty"
    empty.mkdir()
    error = probe(package_copy, empty)["error"]
    assert str(package_copy / "zelmicspi") in error
    assert f"$ZELMICSPI_DIR: {empty}" in error
    assert "system loader" in error and "libzelmicspi.so" in error


def test_a_broken_library_is_reported_not_passed_over(package_copy, tmp_path):
    prefix = tmp_path / "prefix"
    (prefix / "lib").mkdir(parents=True)
    (prefix / "lib" / "libzelmicspi.so").write_bytes(b"not a shared library")
    copy_libraries(package_copy / "zelmicspi")
    os.remove(package_copy / "zelmicspi" / "libzelmicspi.so")
    error = probe(package_copy, prefix)["error"]
    assert "failed to load" in error and str(prefix) in error


class FakeFunction:
    def __init__(self, owner, symbol):
        self.owner, self.symbol = owner, symbol


class FakeModule:
    """What ctypes.WinDLL and CDLL would give on Windows: loads are recorded,
    and every symbol is found."""

    def __init__(self, loads, kind, name, handle=None):
        self.kind, self.name = kind, name
        self._handle = handle if handle is not None else len(loads) + 1
        loads.append((kind, name, handle))

    def __getattr__(self, symbol):
        if symbol.startswith("__"):
            raise AttributeError(symbol)
        function = FakeFunction(self, symbol)
        setattr(self, symbol, function)
        return function


def test_windows_loading_as_the_code_would_run_there(monkeypatch, tmp_path):
    # No Windows Python here: the loader runs against stand-ins for ctypes'
    # Windows classes, over a tree laid out as the cross build lays it.
    import ctypes

    from zelmicspi import _library

    build = tmp_path / "build-win"
    for folder, name in [("src", "zelmicspi.dll"), ("drivers", "quenvoUSB.dll"), ("drivers", "quenvoSerial.dll")]:
        (build / folder).mkdir(parents=True, exist_ok=True)
        (build / folder / name).write_bytes(b"MZ")
    loads, dll_directories = [], []
    monkeypatch.setattr(_library, "WINDOWS", True)
    monkeypatch.setattr(_library, "FILE_NAMES", _library.WINDOWS_FILE_NAMES)
    monkeypatch.setattr(ctypes, "WinDLL", lambda name: FakeModule(loads, "WinDLL", name), raising=False)
    monkeypatch.setattr(ctypes, "CDLL", lambda name, handle=None: FakeModule(loads, "CDLL", name, handle))
    monkeypatch.setattr(os, "add_dll_directory", lambda path: dll_directories.append(path), raising=False)
    monkeypatch.setenv("ZELMICSPI_DIR", str(build))

    lib = _library.load()

    main = str(build / "src" / "zelmicspi.dll")
    assert loads[:3] == [
        ("WinDLL", str(build / "drivers" / "quenvoUSB.dll"), None),
        ("WinDLL", str(build / "drivers" / "quenvoSerial.dll"), None),
        ("WinDLL", main, None),
    ], "the transports first, by full path, so the library's imports resolve to them"
    assert dll_directories == [str(build / "drivers")] * 2
    for name in _library.C_CALLS:
        function = getattr(lib, name)
        assert (function.owner.kind, function.owner.name, function.symbol) == ("WinDLL", main, name)
    for name, (_, windows_symbol, _, _) in _library.CXX_CALLS.items():
        function = getattr(lib, name)
        assert function.owner.kind == "CDLL" and function.symbol == windows_symbol
        assert function.owner._handle == lib.ZELMICSPI_Close.owner._handle, "the library's own module, as cdecl"
    assert lib.QUENVOUSB_Open.owner.name.endswith("quenvoUSB.dll")
    assert lib.QUENVOSERIAL_SetBlockmode.owner.name.endswith("quenvoSerial.dll")
