#!/usr/bin/env python3
"""Read the instrument's settings and print them as one JSON object.

The object is in zelmic's JSON schema (``zelmic --json``): numbers as
numbers, bytes as hex pairs ("10 21 32"), the same member names, and a
failure as an "error" object with its message, code and the code's name.

    settings_json.py --usb /dev/ttyUSB0
    settings_json.py --serial /dev/ttyS0 --block-mode
    settings_json.py                 # against the simulator (zelmic-sim)

Needs the zelmicspi package (pip install ./python) and the library (next to
the package, in $ZELMICSPI_DIR, or installed).
"""

import argparse
import contextlib
import json
import sys

import zelmicspi


def hex_bytes(data: bytes) -> str:
    return data.hex(" ").upper()


def settings(inst: zelmicspi.Instrument) -> dict:
    boxes = inst.box_list()
    return {
        "device": inst.device,
        "link": inst.link + (" block mode" if inst.block_mode else ""),
        "ident": inst.ident,
        "serial_number": inst.serial_number,
        "box_serial": hex_bytes(inst.box_serial()),
        "no2_addition": hex_bytes(inst.no2_addition()),
        "o2_reference": hex_bytes(inst.o2_reference()),
        "box_count": boxes.leading,
        "boxes": list(boxes.entries),
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    line = parser.add_mutually_exclusive_group()
    line.add_argument("--usb", metavar="DEV", help="the instrument on a USB line")
    line.add_argument("--serial", metavar="DEV", help="the instrument on an RS-232 line")
    parser.add_argument("--block-mode", action="store_true", help="serial block mode")
    args = parser.parse_args()
    if args.block_mode and args.usb:
        parser.error("--block-mode is a serial mode: use it with --serial")

    try:
        with contextlib.ExitStack() as stack:
            device = args.usb or args.serial
            if device is None:
                serial = args.block_mode
                sim = stack.enter_context(zelmicspi.Simulator(serial=serial, block_mode=args.block_mode))
                device = sim.device
                print(f"settings_json: no device given: using the simulator on {device}", file=sys.stderr)
            else:
                serial = args.serial is not None
            if serial:
                inst = stack.enter_context(zelmicspi.open_serial(device, block_mode=args.block_mode))
            else:
                inst = stack.enter_context(zelmicspi.open_usb(device))
            print(json.dumps(settings(inst), indent=2))
    except zelmicspi.Error as error:
        # As zelmic prints a failure: on stdout as JSON, the message on stderr.
        failure = {"message": str(error)}
        if error.code is not None:
            failure.update(code=error.code, code_name=zelmicspi.describe_result(error.code).split(" (", 1)[1][:-1])
        print(json.dumps({"error": failure}, indent=2))
        print(f"settings_json: {error}", file=sys.stderr)
        return 1
    except (zelmicspi.LibraryNotFoundError, zelmicspi.SimulatorError) as error:
        print(json.dumps({"error": {"message": str(error)}}, indent=2))
        print(f"settings_json: {error}", file=sys.stderr)
        return 1
    return 0

if __name__ == "__main__":
    sys.exit(main())
