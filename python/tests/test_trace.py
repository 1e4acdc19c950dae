"""The trace: the latest line, lines of one's own, the trace file."""

import os
import subprocess
import sys
from pathlib import Path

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


def test_start_file_gives_the_files_path(tmp_path):
    # In a process of its own: the file, once started, takes every later line.
    script = (
        "import zelmicspi; path = zelmicspi.trace.start_file(); "
        "zelmicspi.trace.log('XYZ', b'\\x01\\x02'); print(path)"
    )
    env = dict(os.environ, TMPDIR=str(tmp_path), PYTHONPATH=str(Path(zelmicspi.__file__).parents[1]))
    run = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    path = Path(run.stdout.strip())
    assert path == tmp_path / "zelmicLog.txt"
    assert path.read_bytes() == b"XYZ 01 02 \r\n"
