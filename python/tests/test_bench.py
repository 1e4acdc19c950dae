"""The Python-against-C benchmark still runs (its figures are not judged)."""

import subprocess
import sys

from conftest import BUILD, REPOSITORY


def test_benchmark_runs_and_reports_its_ratio():
    run = subprocess.run(
        [sys.executable, str(REPOSITORY / "bench" / "python_vs_c.py"), str(BUILD), "--count", "20", "--rounds", "1"],
        capture_output=True,
        text=True,
        timeout=120,
    )
    assert run.returncode == 0, run.stderr
    assert "Python / C: " in run.stdout and "exchanges/s" in run.stdout
