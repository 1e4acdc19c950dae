"""Command codes: 16-bit numbers, four of which have names.

Every call that takes a command code accepts an int (0 to 0xFFFF) or the
text the ``zelmic`` tool accepts: a name such as ``"QUENVO_NO2_ADDITION"``
(any case), ``"0x2506"`` or ``"9478"``.
"""

from __future__ import annotations

from typing import Dict, Union

QUENVO_SERIAL = 0x2100
QUENVO_NO2_ADDITION = 0x2506
QUENVO_O2REF = 0x250E
QUENVO_LIST_BOX = 0x2604

# The names the zelmic tool accepts (a test keeps the two in step).
COMMAND_CODES: Dict[str, int] = {
    "QUENVO_SERIAL": QUENVO_SERIAL,
    "QUENVO_NO2_ADDITION": QUENVO_NO2_ADDITION,
    "QUENVO_O2REF": QUENVO_O2REF,
    "QUENVO_LIST_BOX": QUENVO_LIST_BOX,
}

CommandCode = Union[int, str]


def command_code(code: CommandCode) -> int:
    """The number of a command code given as an int, a name or a number's text.

    Raises ValueError for an unknown name or a number outside 0 to 0xFFFF,
    TypeError for anything but an int or a str.
    """
    if isinstance(code, str):
        number = COMMAND_CODES.get(code.upper())
        if number is not None:
            return number
        text = code.strip()
        try:
            number = int(text, 16) if text[:2].lower() == "0x" else int(text, 10)
        except ValueError:
            raise ValueError(f"bad command code {code!r} (want 0x2506, 9478 or a name such as QUENVO_O2REF)") from None
        code = number
    elif isinstance(code, bool) or not isinstance(code, int):
        raise TypeError(f"a command code is an int or a name, not {type(code).__name__}")
    if not 0 <= code <= 0xFFFF:
        raise ValueError(f"command code {code} is out of range (0 to 0xFFFF)")
    return code
