"""Command codes: 16-bit numbers, four of which have names.

Every call that takes a command code accepts an int (0 to 0xFFFF) or the
text the ``zelmic`` tool accepts, and only that: a name such as
``"QUENVO_NO2_ADDITION"`` (any case), ``"0x2506"`` or ``"9478"``.
"""

from __future__ import annotations

import re
from typing import Dict, Union

QUENVO_SERIAL = 0x2100
QUENVO_NO2_ADDITION = 0x2506
QUENVO_O2REF = 0x250E
QUENVO_LIST_BOX = 0x2604

# The names the public header's ZELMICSPI_COMMAND_CODES gives the codes (a
# test keeps the two in step).
COMMAND_CODES: Dict[str, int] = {
    "QUENVO_SERIAL": QUENVO_SERIAL,
    "QUENVO_NO2_ADDITION": QUENVO_NO2_ADDITION,
    "QUENVO_O2REF": QUENVO_O2REF,
    "QUENVO_LIST_BOX": QUENVO_LIST_BOX,
}

CommandCode = Union[int, str]


# A number as the tool reads one: decimal digits, or hexadecimal ones after
# 0x or 0X, and nothing else (no sign, spaces, underscores or non-ASCII
# digits, all of which int() would take).
_NUMBER = re.compile(r"0[xX](?P<hex>[0-9A-Fa-f]+)|(?P<decimal>[0-9]+)")

_WANTED = "want 0x2506, 9478 or a name such as QUENVO_O2REF"


def command_code(code: CommandCode) -> int:
    """The number of a command code given as an int, a name or a number's text.

    Text is read as the tool reads it: a name in any case of its ASCII
    letters, decimal digits, or hexadecimal ones after ``0x``; nothing
    around them. Raises ValueError for any other text or a number outside 0
    to 0xFFFF, TypeError for anything but an int or a str.
    """
    if isinstance(code, str):
        number = COMMAND_CODES.get(code.upper()) if code.isascii() else None
        if number is not None:
            return number
        match = _NUMBER.fullmatch(code)
        if match is None:
            raise ValueError(f"bad command code {code!r} ({_WANTED})")
        number = int(match["hex"], 16) if match["hex"] is not None else int(match["decimal"], 10)
        if number > 0xFFFF:
            raise ValueError(f"command code {code!r} is out of range (0 to 0xFFFF)")
        return number
    if isinstance(code, bool) or not isinstance(code, int):
        raise TypeError(f"a command code is an int or a name, not {type(code).__name__}")
    if not 0 <= code <= 0xFFFF:
        raise ValueError(f"command code {code} is out of range (0 to 0xFFFF)")
    return code
