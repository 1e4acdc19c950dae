"""Every call against the simulator, over USB, serial and serial block mode."""

import pytest
from conftest import LINES, NO2, O2, connected

import zelmicspi


@pytest.mark.parametrize("line", LINES)
def test_identified_on_open_with_the_instruments_identity(line):
    with connected(line, ident=0x4321, serial_number=77) as inst:
        assert (inst.ident, inst.serial_number) == (0x4321, 77)
        assert inst.identify() == zelmicspi.Identity(0x4321, 77)


def test_open_without_identifying_then_on_demand(line):
    with connected(line, identify=False) as inst:
        assert inst.ident is None
        assert inst.identify() == (0x1234, 1000)
        assert inst.ident == 0x1234


def test_typed_settings_read_and_write_back(instrument):
    assert instrument.box_serial() == bytes.fromhex("4D 3C 2B 1A")
    assert instrument.no2_addition() == NO2
    assert instrument.o2_reference() == O2

    instrument.set_no2_addition(bytearray(range(1, 8)))
    instrument.set_o2_reference(memoryview(bytes(range(11, 18))))
    assert instrument.no2_addition() == bytes(range(1, 8))
    assert instrument.o2_reference() == bytes(range(11, 18))


def test_box_list_with_room_and_without(instrument):
    assert instrument.box_list() == zelmicspi.BoxList(3, [0x0111, 0x0222, 0x0333])
    assert instrument.box_list(capacity=2) == (3, [0x0111, 0x0222])
    assert instrument.box_list(capacity=0) == (3, [])


def test_generic_calls_reach_the_store(instrument):
    instrument.write(0x3001, b"\x01\x02\x03")
    assert instrument.read(0x3001) == b"\x01\x02\x03"
    assert instrument.read(0x3001, size=2) == b"\x01\x02"
    instrument.write(0x3002)
    assert instrument.read(0x3002) == b""

    assert instrument.read_write(0x3003, b"\xAA\xBB", write=True) == b""
    assert instrument.read_write(0x3003, size=16) == b"\xAA\xBB"
    # With a size the reply comes back as it is: a write's status word too.
    assert instrument.read_write(0x3004, b"\x05", write=True, size=8) == bytes(4)

    assert instrument.call(0x3005, bytes([100, 200, 255])) == 555
    assert instrument.read(zelmicspi.QUENVO_NO2_ADDITION, size=7) == NO2


@pytest.mark.parametrize("code", ["QUENVO_NO2_ADDITION", "quenvo_no2_addition", "0x2506", "9478", 0x2506])
def test_command_codes_by_number_or_name(code):
    with connected("usb") as inst:
        assert inst.read(code, size=7) == NO2


@pytest.mark.parametrize(
    "code, error",
    [("QUENVO_NOTHING", ValueError), ("0x", ValueError), (0x10000, ValueError), (-1, ValueError), (2.0, TypeError), (True, TypeError)],
)
def test_bad_command_codes_are_refused_before_any_call(code, error):
    with pytest.raises(error):
        zelmicspi.command_code(code)


def test_raw_exchange_and_the_link_calls(instrument):
    # 0x42 is the ident request: a status word, then the ident.
    assert instrument.transceive(b"\x42", 16) == bytes.fromhex("00000000 3412")
    assert instrument.transceive(bytearray(b"\x42"), 3) == bytes(3), "a longer reply is cut"
    instrument.set_timeout(500)
    instrument.purge()
    assert instrument.no2_addition() == NO2


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda inst: inst.set_no2_addition(b"\x01" * 6), ValueError),
        (lambda inst: inst.set_o2_reference(b"\x01" * 8), ValueError),
        (lambda inst: inst.set_no2_addition("1234567"), TypeError),
        (lambda inst: inst.write(0x3001, 5), TypeError),
        (lambda inst: inst.read(0x3001, size=-1), ValueError),
        (lambda inst: inst.box_list(capacity=40000), ValueError),
        (lambda inst: inst.transceive(b"\x42", 1 << 32), ValueError),
    ],
)
def test_lengths_and_types_are_checked_before_the_call(call, error):
    with connected("usb") as inst:
        zelmicspi.trace.log("MARK")
        with pytest.raises(error):
            call(inst)
        assert zelmicspi.trace.last_line() == "MARK ", "nothing reached the library"
        assert inst.no2_addition() == NO2


def test_closing_frees_the_device_and_ends_the_instrument():
    with zelmicspi.Simulator() as sim:
        with zelmicspi.open_usb(sim.device) as inst:
            pass
        assert inst.closed
        inst.close()  # a second close does nothing
        with pytest.raises(ValueError, match="closed"):
            inst.no2_addition()
        # The transport locks a device while it is open: reopening shows the close.
        with zelmicspi.open_usb(sim.device) as again:
            assert again.no2_addition() == NO2
