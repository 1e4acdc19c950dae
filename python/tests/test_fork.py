"""fork() while other threads are inside the library (forking_process.py)."""

import os
import subprocess
import sys
from pathlib import Path

import zelmicspi

HERE = Path(__file__).resolve().parent


def test_forked_children_finish_their_calls_while_other_threads_hold_the_locks(tmp_path):
    env = dict(os.environ, TMPDIR=str(tmp_path), PYTHONPATH=str(Path(zelmicspi.__file__).parents[1]))
    run = subprocess.run(
        [sys.executable, str(HERE / "forking_process.py")], env=env, capture_output=True, text=True, timeout=120
    )
    assert run.returncode == 0, run.stderr
    assert b"tracing 00 01" in (tmp_path / zelmicspi.trace.FILE_NAME).read_bytes(), "the trace file was on"
