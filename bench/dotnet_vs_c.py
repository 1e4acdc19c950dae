#!/usr/bin/env python3
"""Exchanges per second through the .NET binding under Mono against the same
call from C, in one run, over a pty against zelmic-sim (7-byte replies: the
NO2 addition).

    bench/dotnet_vs_c.py [BUILD_DIR] [--count N] [--rounds R]

BUILD_DIR (default build-perf) must hold the library, zelmic-sim,
bench/zelmicspi_c_loop and bindings/dotnet/ZelmicspiBenchLoop.exe (built
with the tests when mono is installed). As bench/python_vs_c.py does, each
loop runs in a process of its own, started afresh for every round, the two in
shuffled order against one simulator, and the summary compares medians:

- C: ZELMICSPI_GetNO2Addition in a C loop (bench/c_exchange_loop.c);
- C#: Instrument.No2Addition() (bindings/dotnet/bench/No2AdditionLoop.cs).

Then, as a figure that a loaded machine hardly moves, the fastest of the
rounds of a C# call that does no I/O (SetTimeout on a serial instrument,
which the library answers at once): what the binding and the runtime's
P/Invoke add to each call.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]


def run_loop(command, environment):
    run = subprocess.run(command, capture_output=True, text=True, check=False, env=environment)
    if run.returncode != 0:
        raise RuntimeError(f"{command[0]} failed: {run.stderr.strip()}")
    rate, cpu = run.stdout.split()
    return float(rate), float(cpu)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=str(TOP / "build-perf"), help="build directory (default build-perf)")
    parser.add_argument("--count", type=int, default=5000, help="exchanges per loop (default 5000)")
    parser.add_argument("--rounds", type=int, default=7, help="rounds of the two loops (default 7)")
    args = parser.parse_args()
    build = Path(args.build).resolve()

    # The Python package runs the simulator.
    os.environ["ZELMICSPI_DIR"] = str(build)
    sys.path.insert(0, str(TOP / "python" / "src"))
    import zelmicspi

    c_loop = build / "bench" / "zelmicspi_c_loop"
    dotnet_loop = build / "bindings" / "dotnet" / "ZelmicspiBenchLoop.exe"
    for program, target in ((c_loop, "zelmicspi_c_loop"), (dotnet_loop, "zelmicspi_dotnet_ZelmicspiBenchLoop")):
        if not program.is_file():
            sys.exit(f"dotnet_vs_c: {program} is missing: build the target {target}")
    environment = dict(os.environ, LD_LIBRARY_PATH=f"{build / 'src'}:{build / 'drivers'}")

    def command(name, device):
        if name == "C":
            return [str(c_loop), device, str(args.count)]
        return ["mono", str(dotnet_loop), device, str(args.count)]

    names = ["C", "C#"]
    rates = {name: [] for name in names}
    with zelmicspi.Simulator() as sim:
        for name in names:  # warm-up: page in the libraries and the runtime, settle the pty
            run_loop(command(name, sim.device), environment)
        for _ in range(args.rounds):
            random.shuffle(names)
            for name in names:
                rates[name].append(run_loop(command(name, sim.device), environment))

    print(f"{args.rounds} rounds of {args.count} exchanges (7-byte replies, USB framing over a pty)")
    median = {}
    for name, values in rates.items():
        speeds = [speed for speed, _ in values]
        median[name] = statistics.median(speeds), statistics.median(cpu for _, cpu in values)
        print(
            f"  {name:3} median {median[name][0]:9.0f} exchanges/s (min {min(speeds):.0f}, max {max(speeds):.0f}),"
            f" {median[name][1]:6.2f} us CPU per exchange in the caller"
        )
    ratios = [dotnet[0] / c[0] for dotnet, c in zip(rates["C#"], rates["C"])]
    print(
        f"  C# / C: {median['C#'][0] / median['C'][0]:.2f}x of the medians"
        f" (per round {min(ratios):.2f}x to {max(ratios):.2f}x; aim >= 0.9x),"
        f" {median['C#'][1] - median['C'][1]:+.2f} us CPU per exchange"
    )
    with zelmicspi.Simulator(serial=True) as sim:
        costs = []
        for _ in range(args.rounds):
            run = subprocess.run(["mono", str(dotnet_loop), "--no-io", sim.device, "200000"], capture_output=True,
                                 text=True, check=True, env=environment)
            costs.append(float(run.stdout))
    print(f"  a C# call without I/O: {min(costs):.0f} ns (fastest of {args.rounds} rounds of 200000)")


if __name__ == "__main__":
    main()
