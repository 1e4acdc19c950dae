"""A portable instrument from Python: found by its serial number among the
ports named, and kept through a replug. Simulators on links stand in for the
by-id names a replugged adapter keeps while its tty changes."""

import fcntl
import os

import pytest
from conftest import NO2

import zelmicspi


def test_find_opens_the_instrument_with_the_serial_number_among_the_candidates(tmp_path):
    with zelmicspi.Simulator(link=tmp_path / "port-a", serial_number=1000), zelmicspi.Simulator(
        link=tmp_path / "port-b", serial_number=2000
    ) as second:
        with zelmicspi.find(serial_number=2000, match=str(tmp_path / "port-*"), timeout=0.5) as inst:
            assert (inst.serial_number, inst.device) == (2000, str(tmp_path / "port-b"))
            assert inst._timeout_ms == 500
            assert inst.no2_addition() == NO2

        # A port another program holds is not written to.
        held = os.open(second.device, os.O_RDWR | os.O_NOCTTY)
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
        try:
            with pytest.raises(zelmicspi.InstrumentNotFoundError) as raised:
                zelmicspi.find(serial_number=2000, match=[str(tmp_path / "port-*")])
        finally:
            os.close(held)
    assert raised.value.probed == {
        str(tmp_path / "port-a"): "ident 0x1234, serial number 1000",
        str(tmp_path / "port-b"): "skipped: in use by another program",
    }
    with pytest.raises(ValueError, match="names no port"):
        zelmicspi.find(serial_number=1, match=str(tmp_path / "none-*"))
    with pytest.raises(ValueError, match="needs serial_number or ident"):
        zelmicspi.find(match=str(tmp_path / "port-*"))


def test_reconnect_survives_the_instrument_going_and_coming_back(tmp_path):
    link = tmp_path / "analyser"
    sim = zelmicspi.Simulator(link=link).start()
    try:
        with zelmicspi.open_usb(link, timeout=0.2, reconnect=True) as inst:
            assert inst.no2_addition() == NO2
            for replug in range(3):
                sim.stop()  # unplugged: the link goes with it
                with pytest.raises(zelmicspi.Error):
                    inst.no2_addition()
                sim = zelmicspi.Simulator(link=link).start()  # a new pty under the same name
                assert inst.no2_addition() == NO2
                assert inst.reconnects == replug + 1
    finally:
        sim.stop()


def test_reopen_refuses_another_instrument(tmp_path):
    link = tmp_path / "analyser"
    with zelmicspi.Simulator(link=link) as first:
        inst = zelmicspi.open_usb(link, timeout=0.2)
        first.stop()
    with inst, zelmicspi.Simulator(link=link, serial_number=2000):
        with pytest.raises(zelmicspi.WrongInstrumentError) as raised:
            inst.reopen()
        assert (raised.value.expected, raised.value.found) == (1000, 2000)
        assert "serial number 2000, not 1000" in str(raised.value)
        assert inst.serial_number == 1000
