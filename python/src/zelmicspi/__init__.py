"""zelmicspi: the portable gas analyser from Python, through the zelmicspi
library (loaded with ctypes; no compiled extension).

    import zelmicspi
    with zelmicspi.open_usb("/dev/ttyUSB0") as inst:   # or open_serial(dev, block_mode=True)
        print(inst.ident, inst.serial_number)         # identified on open
        no2 = inst.no2_addition()                      # 7 bytes
        inst.set_no2_addition(no2)
        boxes = inst.box_list()                        # leading byte and the entries
        data = inst.read(0x2506, size=7)

Without an instrument, :class:`Simulator` runs ``zelmic-sim`` on a
pseudo-terminal. The library is looked for next to this package, in the
build or install directory named by ``$ZELMICSPI_DIR``, then by the system
loader (:func:`library_path` says which was taken).
"""

from __future__ import annotations

from pathlib import Path

from . import codes, trace
from ._library import ENVIRONMENT_VARIABLE, LibraryNotFoundError, library
from .codes import COMMAND_CODES, QUENVO_LIST_BOX, QUENVO_NO2_ADDITION, QUENVO_O2REF, QUENVO_SERIAL, command_code
from .errors import (
    Error,
    LinkError,
    OpenError,
    ReplyError,
    ReplyTimeoutError,
    StatusError,
    TransportError,
    WrongInstrumentError,
    describe_result,
)
from .instrument import BoxList, Identity, Instrument, InstrumentNotFoundError, find, open_serial, open_usb
from .ports import PortInfo, list_ports
from .simulator import Simulator, SimulatorError

__version__ = "1.0.0"


def library_path() -> Path:
    """The library file that was loaded (loading it if need be); a bare
    file name when the system loader found it."""
    return library().path


__all__ = [
    "BoxList",
    "COMMAND_CODES",
    "ENVIRONMENT_VARIABLE",
    "Error",
    "Identity",
    "Instrument",
    "InstrumentNotFoundError",
    "LibraryNotFoundError",
    "LinkError",
    "OpenError",
    "PortInfo",
    "QUENVO_LIST_BOX",
    "QUENVO_NO2_ADDITION",
    "QUENVO_O2REF",
    "QUENVO_SERIAL",
    "ReplyError",
    "ReplyTimeoutError",
    "Simulator",
    "SimulatorError",
    "StatusError",
    "TransportError",
    "WrongInstrumentError",
    "codes",
    "command_code",
    "describe_result",
    "find",
    "library_path",
    "list_ports",
    "open_serial",
    "open_usb",
    "trace",
]
