"""The trace: the latest line, lines of one's own, the trace file."""

import os
import subprocess
import sys
from pathlib import Path

import pytest
from conftest import connected

import zelmicspi


def test_log_splits_bytes_ten_to_a_line():
    zelmicspi.trace.log("ABC", bytes(range(12)))
    assert zelmicspi.trace.last_line() == "ABC 0A 0B "
    zelmicspi.trace.log("µ→", bytearray(b"\xff"))
    assert zelmicspi.trace.last_line() == "µ→ FF "


def test_calls_leave_their_lines():
    with connected("usb") as inst:
        inst.set_timeout(300)
        assert zelmicspi.trace.last_line() == "+++ set USB timeout to 300 msec. "
        inst.call(0x3000, b"\x01")
    with connected("block") as inst:
        inst.no2_addition()
        assert zelmicspi.trace.last_line() == "BT< 10 21 32 43 54 65 76 "


def _start_and_log_in_a_process_of_its_own(tmpdir):
    # The file, once started, takes every later line of the process.
    script = (
        "import zelmicspi; path = zelmicspi.trace.start_file(); "
        "zelmicspi.trace.log('XYZ', b'\\x01\\x02'); print(path)"
    )
    env = dict(os.environ, TMPDIR=tmpdir, PYTHONPATH=str(Path(zelmicspi.__file__).parents[1]))
    run = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    return run.stdout.strip()


def _directory_of_length(root, length):
    """A directory under root whose path is length bytes long."""
    path = str(root)
    while len(path) < length:
        path += "/" + "d" * min(200, length - len(path) - 1)
        os.makedirs(path, exist_ok=True)
    assert len(os.fsencode(path)) == length
    return path


# The package's path for the file is the library's: where its lines land, or
# None where the library writes no file (the path would not fit).
@pytest.mark.parametrize("case", ["plain", "trailing separators", "longest that fits", "one unit too long"])
def test_start_file_names_where_the_library_writes(tmp_path, case):
    room = zelmicspi.trace.PATH_CAPACITY - 1 - len("/" + zelmicspi.trace.FILE_NAME)
    tmpdir = {
        "plain": str(tmp_path),
        "trailing separators": str(tmp_path) + "//",
        "longest that fits": _directory_of_length(tmp_path, room),
        "one unit too long": _directory_of_length(tmp_path, room + 1),
    }[case]
    directory = Path(tmpdir)
    shown = _start_and_log_in_a_process_of_its_own(tmpdir)
    written = directory / zelmicspi.trace.FILE_NAME
    if case == "one unit too long":
        assert shown == "None"
        assert not written.exists()
    else:
        assert Path(shown) == written
        assert written.read_bytes() == b"XYZ 01 02 \r\n"
