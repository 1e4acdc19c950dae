"""Bytes in: any buffer object, its length checked before a call."""

from __future__ import annotations

from typing import Optional

_MAX_LENGTH = 0xFFFFFFFF


def input_bytes(data: object, what: str, length: Optional[int] = None) -> bytes:
    """The bytes of any buffer object (bytes, bytearray, memoryview, array...).

    Raises TypeError for anything else (a str or an int included, which
    ``bytes()`` would turn into text or zeros), ValueError when ``length`` is
    given and the data has another length, or when it does not fit the 32-bit
    length the library takes.
    """
    try:
        view = memoryview(data)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{what} must be a bytes-like object, not {type(data).__name__}") from None
    with view:
        payload = view.tobytes()
    if length is not None and len(payload) != length:
        raise ValueError(f"{what} must be {length} bytes, got {len(payload)}")
    if len(payload) > _MAX_LENGTH:
        raise ValueError(f"{what} is longer than the library takes ({len(payload)} bytes)")
    return payload


def size_argument(size: object, what: str) -> int:
    """A byte count or capacity the library takes as an unsigned 32-bit value."""
    if isinstance(size, bool) or not isinstance(size, int):
        raise TypeError(f"{what} must be an int, not {type(size).__name__}")
    if not 0 <= size <= _MAX_LENGTH:
        raise ValueError(f"{what} must be 0 to {_MAX_LENGTH}, got {size}")
    return size
