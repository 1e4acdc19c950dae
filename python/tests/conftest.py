"""Shared fixtures: the simulator on each line, and the repository's paths.

The tests load the library of the build that $ZELMICSPI_DIR names
(scripts/test.sh sets it to the plain debug build); without it, build-test
in the repository is taken.
"""

import contextlib
import os
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("ZELMICSPI_DIR") or REPOSITORY / "build-test").resolve()
os.environ["ZELMICSPI_DIR"] = str(BUILD)

import zelmicspi  # noqa: E402  (after the environment is set)

LINES = ["usb", "serial", "block"]

# The simulator's defaults.
NO2 = bytes.fromhex("10 21 32 43 54 65 76")
O2 = bytes.fromhex("A0 B1 C2 D3 E4 F5 06")


@contextlib.contextmanager
def connected(line, identify=True, timeout_ms=None, **faults):
    """An instrument on a fresh simulator, over the line named ("usb",
    "serial" or "block": serial in block mode)."""
    with zelmicspi.Simulator(serial=line != "usb", block_mode=line == "block", **faults) as sim:
        if line == "usb":
            instrument = zelmicspi.open_usb(sim.device, timeout_ms=timeout_ms, identify=identify)
        else:
            instrument = zelmicspi.open_serial(sim.device, block_mode=line == "block", identify=identify)
        with instrument:
            yield instrument


@pytest.fixture(params=LINES)
def line(request):
    return request.param


@pytest.fixture
def instrument(line):
    with connected(line) as inst:
        yield inst
