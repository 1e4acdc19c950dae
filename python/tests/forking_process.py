"""Forks through multiprocessing (the fork start method) while other threads
are inside the library: one in a long call, on an instrument that answers
late, one writing trace lines to the trace file. Each child uses the
instrument it inherited and makes calls on one of its own, and must end
within CHILD_LIMIT_S. Run by test_fork.py in a process of its own, since the
trace file, once started, takes every later line of the process.

Exits 0 when every child did; otherwise names the first that did not.
"""

import multiprocessing
import sys
import threading

import zelmicspi

FORKS = 50
CHILD_LIMIT_S = 2.0
NO2 = bytes.fromhex("10 21 32 43 54 65 76")  # the simulator's default


def child(device: str, inherited: zelmicspi.Instrument) -> None:
    # A thread of the parent was in a call on it at the fork, holding the
    # lock that reading its handle takes.
    assert isinstance(inherited.handle, int)
    with zelmicspi.open_usb(device) as own:
        assert own.no2_addition() == NO2


def main() -> int:
    zelmicspi.trace.start_file()
    context = multiprocessing.get_context("fork")
    with zelmicspi.Simulator(delay_ms=300) as late, zelmicspi.Simulator() as prompt:
        busy = zelmicspi.open_usb(late.device, identify=False)
        stop = threading.Event()

        def exchanging() -> None:
            while not stop.is_set():
                busy.identify()

        def tracing() -> None:
            while not stop.is_set():
                zelmicspi.trace.log("tracing", bytes(range(12)))

        threads = [threading.Thread(target=exchanging), threading.Thread(target=tracing)]
        for thread in threads:
            thread.start()
        try:
            for i in range(FORKS):
                process = context.Process(target=child, args=(prompt.device, busy))
                process.start()
                process.join(CHILD_LIMIT_S)
                if process.exitcode is None:
                    process.kill()
                    process.join()
                    print(f"fork {i}: the child hung", file=sys.stderr)
                    return 1
                if process.exitcode != 0:
                    print(f"fork {i}: the child exited with {process.exitcode}", file=sys.stderr)
                    return 1
        finally:
            stop.set()
            for thread in threads:
                thread.join()
            busy.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
