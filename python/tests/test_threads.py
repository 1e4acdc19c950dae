"""Instruments shared by threads: every reply reaches the call that asked."""

import threading
from concurrent.futures import ThreadPoolExecutor

from conftest import NO2, connected

import zelmicspi

IDENT_REPLY = bytes.fromhex("00000000 3412")
BOXES = zelmicspi.BoxList(3, [0x0111, 0x0222, 0x0333])

ROUNDS = 40


def mixed_calls(inst, worker):
    # Raw exchanges beside command calls: the library does not serialise
    # those two on one handle, the instrument object must.
    for round_ in range(ROUNDS):
        code = 0x3100 + worker
        payload = bytes([worker, round_])
        inst.write(code, payload)
        assert inst.read(code, size=4) == payload
        assert inst.no2_addition() == NO2
        assert inst.transceive(b"\x42", 16) == IDENT_REPLY
        assert inst.box_list() == BOXES
    return worker


def test_threads_share_one_instrument(line):
    with connected(line) as inst, ThreadPoolExecutor(max_workers=6) as pool:
        assert sorted(pool.map(lambda worker: mixed_calls(inst, worker), range(6))) == list(range(6))


def test_threads_use_a_usb_and_a_serial_instrument_at_once():
    with connected("usb") as usb, connected("block") as serial, ThreadPoolExecutor(max_workers=4) as pool:
        jobs = [pool.submit(mixed_calls, inst, worker) for worker, inst in enumerate([usb, serial, usb, serial])]
        assert [job.result() for job in jobs] == [0, 1, 2, 3]


def test_close_from_another_thread_waits_for_the_call_under_way():
    with zelmicspi.Simulator() as sim:
        inst = zelmicspi.open_usb(sim.device)
        started = threading.Barrier(5)
        outcomes = []

        def work():
            started.wait()
            calls = 0
            while True:
                try:
                    assert inst.no2_addition() == NO2
                    calls += 1
                except ValueError:
                    outcomes.append(calls)
                    return

        threads = [threading.Thread(target=work) for _ in range(4)]
        for thread in threads:
            thread.start()
        started.wait()
        inst.close()
        for thread in threads:
            thread.join()
        assert len(outcomes) == 4, "every worker ended on the closed instrument, none on a library error"
        # The device is free again: no call kept it open past the close.
        with zelmicspi.open_usb(sim.device) as again:
            assert again.no2_addition() == NO2
