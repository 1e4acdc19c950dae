#!/usr/bin/env python3
"""Exchanges per second through the Python package against the same calls
from C, in one run, over a pty against zelmic-sim (7-byte replies:
the NO2 addition).

    bench/python_vs_c.py [BUILD_DIR] [--count N] [--rounds R]

BUILD_DIR (default build-perf) must hold the library, zelmic-sim and
bench/zelmicspi_c_loop. Each loop runs in a process of its own, started
afresh for every round, so that the C and the Python side meet the scheduler
alike; pty round trips swing from run to run, so each round runs the three
loops in shuffled order against one simulator and the summary compares
medians:

- C: ZELMICSPI_GetNO2Addition in a C loop (bench/c_exchange_loop.c);
- Python: Instrument.no2_addition();
- ctypes: the bare prototyped call, to show what the package adds over ctypes.

Then, as a figure that a loaded machine hardly moves, the fastest of the
rounds of a Python call that does no I/O (set_timeout on a serial
instrument, which the library answers at once): what the package and ctypes
add to each call.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time
from ctypes import byref
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]


def timed(loop, count):
    """Exchanges per second, and the process's CPU microseconds per exchange."""
    start, cpu_start = time.perf_counter(), time.process_time()
    loop()
    elapsed, cpu = time.perf_counter() - start, time.process_time() - cpu_start
    return count / elapsed, cpu * 1e6 / count


def python_loop(zelmicspi, device, count):
    with zelmicspi.open_usb(device) as inst:
        call = inst.no2_addition

        def loop():
            for _ in range(count):
                call()

        return timed(loop, count)


def ctypes_loop(zelmicspi, device, count):
    from zelmicspi._library import Record7, library

    get = library().ZELMICSPI_GetNO2Addition
    with zelmicspi.open_usb(device) as inst:
        handle = inst.handle
        record = Record7()

        def loop():
            for _ in range(count):
                if get(handle, byref(record)) != 0:
                    raise RuntimeError("ZELMICSPI_GetNO2Addition failed")

        return timed(loop, count)


def call_overhead_us(zelmicspi, rounds, count):
    with zelmicspi.Simulator(serial=True) as sim, zelmicspi.open_serial(sim.device) as inst:
        set_timeout = inst.set_timeout

        def loop():
            for _ in range(count):
                set_timeout(100)

        return min(1e6 / timed(loop, count)[0] for _ in range(rounds))


PYTHON_LOOPS = {"Python": python_loop, "ctypes": ctypes_loop}


def run_loop(command):
    run = subprocess.run(command, capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise RuntimeError(f"{command[0]} failed: {run.stderr.strip()}")
    rate, cpu = run.stdout.split()
    return float(rate), float(cpu)


def import_package(build):
    os.environ["ZELMICSPI_DIR"] = str(build)
    sys.path.insert(0, str(TOP / "python" / "src"))
    import zelmicspi

    return zelmicspi


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=str(TOP / "build-perf"), help="build directory (default build-perf)")
    parser.add_argument("--count", type=int, default=5000, help="exchanges per loop (default 5000)")
    parser.add_argument("--rounds", type=int, default=7, help="rounds of the three loops (default 7)")
    parser.add_argument("--loop", nargs=2, metavar=("NAME", "DEVICE"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    build = Path(args.build).resolve()
    zelmicspi = import_package(build)

    if args.loop:  # one Python loop, in the process the summary started for it
        name, device = args.loop
        rate, cpu = PYTHON_LOOPS[name](zelmicspi, device, args.count)
        print(f"{rate:.1f} {cpu:.3f}")
        return

    program = build / "bench" / "zelmicspi_c_loop"
    if not program.is_file():
        sys.exit(f"python_vs_c: {program} is missing: build the target zelmicspi_c_loop")

    def command(name, device):
        if name == "C":
            return [str(program), device, str(args.count)]
        return [sys.executable, __file__, str(build), "--count", str(args.count), "--loop", name, device]

    names = ["C", *PYTHON_LOOPS]
    rates = {name: [] for name in names}
    with zelmicspi.Simulator() as sim:
        for name in names:  # warm-up: page in the libraries, settle the pty
            run_loop(command(name, sim.device))
        for _ in range(args.rounds):
            random.shuffle(names)
            for name in names:
                rates[name].append(run_loop(command(name, sim.device)))

    print(f"library: {zelmicspi.library_path()}")
    print(f"{args.rounds} rounds of {args.count} exchanges (7-byte replies, USB framing over a pty)")
    median = {}
    for name, values in rates.items():
        speeds = [speed for speed, _ in values]
        median[name] = statistics.median(speeds), statistics.median(cpu for _, cpu in values)
        print(
            f"  {name:7} median {median[name][0]:9.0f} exchanges/s (min {min(speeds):.0f}, max {max(speeds):.0f}),"
            f" {median[name][1]:6.2f} us CPU per exchange in the caller"
        )
    c_speed, c_cpu = median["C"]
    for name in PYTHON_LOOPS:
        speed, cpu = median[name]
        print(f"{name} / C: {speed / c_speed:.3f}x the exchanges per second, {cpu - c_cpu:+.2f} us CPU per exchange")
    paired = [p[0] / q[0] for p, q in zip(rates["Python"], rates["C"])]
    print(f"Python / C per round: {' '.join(f'{ratio:.2f}' for ratio in paired)}")
    overhead = call_overhead_us(zelmicspi, args.rounds, args.count)
    print(f"a Python call without I/O (Instrument.set_timeout on a serial line): {overhead:.2f} us")


if __name__ == "__main__":
    main()
