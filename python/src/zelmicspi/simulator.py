"""The instrument simulator, ``zelmic-sim``, on a pseudo-terminal: try
scripts without an instrument.

    with zelmicspi.Simulator() as sim:
        with zelmicspi.open_usb(sim.device) as inst:
            print(inst.no2_addition().hex(" "))

The simulator is a POSIX program (it serves a pty); it is not built for
Windows.
"""

from __future__ import annotations

import os
import shutil
import subprocess
from pathlib import Path
from typing import List, Optional

from ._library import ENVIRONMENT_VARIABLE

PROGRAM = "zelmic-sim"

_U16_MAX = 0xFFFF
_U32_MAX = 0xFFFFFFFF
_I32_MAX = 0x7FFFFFFF
# Numbers given even when 0: the identity, and a cut to nothing.
_FLAGS_KEPT_AT_ZERO = frozenset({"ident", "serial_number", "truncate"})


class SimulatorError(RuntimeError):
    """The simulator could not be found or started; the message says why."""


def find_program() -> Path:
    """Where ``zelmic-sim`` is: in the build or install directory that
    ``ZELMICSPI_DIR`` names (``tools/zelmic-sim/`` or ``bin/``), next to the package, or
    on PATH. Raises SimulatorError naming where it looked."""
    places: List[Path] = []
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    if named:
        root = Path(named)
        places += [root / "tools" / "zelmic-sim" / PROGRAM, root / "bin" / PROGRAM, root / PROGRAM]
    places.append(Path(__file__).resolve().parent / PROGRAM)
    for place in places:
        if place.is_file() and os.access(place, os.X_OK):
            return place
    on_path = shutil.which(PROGRAM)
    if on_path:
        return Path(on_path)
    looked = ", ".join(str(place) for place in places)
    unset = "" if named else f" (${ENVIRONMENT_VARIABLE} is not set)"
    raise SimulatorError(f"{PROGRAM} not found{unset}: looked in {looked} and on PATH")


class Simulator:
    """``zelmic-sim`` running on a pty: :attr:`device` is the path to open.

    Keyword arguments, as the program's flags:

    - ``serial``: serial framing (with CRC) instead of USB framing;
    - ``block_mode``: serial block mode (implies ``serial``);
    - ``ident``, ``serial_number``: the instrument's identity
      (default 0x1234 and 1000);
    - faults, on every reply: ``stray`` bytes before it, a ``delay_ms``,
      ``truncate`` to that many bytes of the frame, ``extra`` data bytes,
      ``no_reply``, ``hang_up`` (part of the first reply, then the line
      closes);
    - ``link``: a path the program keeps as a symbolic link to its pty, as a
      by-id name stays while the tty behind it changes (a simulator started
      again with the same ``link`` is the instrument plugged back in);
    - ``program``: the simulator to run (default: :func:`find_program`).

    Each number is an int within what the program takes (``ident`` 0 to
    0xFFFF, ``truncate`` 0 to 2**31 - 1, the others 0 to 2**32 - 1):
    another type raises TypeError, a value outside ValueError.

    A context manager: the simulator starts on entry (or with :meth:`start`)
    and is stopped on exit (or with :meth:`stop`).
    """

    def __init__(
        self,
        *,
        serial: bool = False,
        block_mode: bool = False,
        ident: Optional[int] = None,
        serial_number: Optional[int] = None,
        stray: Optional[int] = 0,
        delay_ms: Optional[int] = 0,
        truncate: Optional[int] = None,
        extra: Optional[int] = 0,
        no_reply: bool = False,
        hang_up: bool = False,
        link: Optional["os.PathLike[str]"] = None,
        program: Optional["os.PathLike[str]"] = None,
    ) -> None:
        self.serial = bool(serial or block_mode)
        self.block_mode = bool(block_mode)
        self._program = program
        self._arguments: List[str] = []
        if self.serial:
            self._arguments.append("--serial")
        if self.block_mode:
            self._arguments.append("--block-mode")
        # Each number's argument, flag and the largest value the program takes.
        for name, value, flag, most in (
            ("ident", ident, "--ident", _U16_MAX),
            ("serial_number", serial_number, "--serial-number", _U32_MAX),
            ("stray", stray, "--stray", _U32_MAX),
            ("delay_ms", delay_ms, "--delay", _U32_MAX),
            ("truncate", truncate, "--truncate", _I32_MAX),
            ("extra", extra, "--extra", _U32_MAX),
        ):
            if value is None:
                continue
            if isinstance(value, bool) or not isinstance(value, int):
                raise TypeError(f"{name} must be an int, not {type(value).__name__}")
            if not 0 <= value <= most:
                raise ValueError(f"{name} must be 0 to {most}, got {value}")
            # A zero fault is no fault: the flag is left out.
            if value or name in _FLAGS_KEPT_AT_ZERO:
                self._arguments += [flag, str(value)]
        if no_reply:
            self._arguments.append("--no-reply")
        if hang_up:
            self._arguments.append("--hang-up")
        if link is not None:
            link_path = os.fspath(link)
            if not isinstance(link_path, str):
                raise TypeError(f"link must be a str or a path, not {type(link).__name__}")
            self._arguments += ["--link", link_path]
        self._process: Optional["subprocess.Popen[str]"] = None
        self._device: Optional[str] = None

    @property
    def device(self) -> str:
        """The pty's path, to give to :func:`open_usb` or :func:`open_serial`."""
        if self._device is None:
            raise SimulatorError("the simulator is not running")
        return self._device

    @property
    def arguments(self) -> List[str]:
        """The flags the program is run with."""
        return list(self._arguments)

    def start(self) -> "Simulator":
        """Start the program and wait for the pty's path it prints."""
        if self._process is not None:
            raise SimulatorError("the simulator is already running")
        program = Path(self._program) if self._program is not None else find_program()
        process = subprocess.Popen(
            [str(program), *self._arguments],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
        )
        assert process.stdout is not None and process.stderr is not None
        line = process.stdout.readline().strip()
        if not line:
            process.wait()
            message = process.stderr.read().strip()
            process.stdout.close()
            process.stderr.close()
            raise SimulatorError(f"{program} exited with status {process.returncode}: {message or 'no message'}")
        self._process, self._device = process, line
        return self

    def stop(self) -> None:
        """Stop the program (SIGTERM, then SIGKILL if it lingers) and wait for it."""
        process, self._process, self._device = self._process, None, None
        if process is None:
            return
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        for stream in (process.stdout, process.stderr):
            if stream is not None:
                stream.close()

    def __enter__(self) -> "Simulator":
        return self.start()

    def __exit__(self, *exc_info: object) -> None:
        self.stop()

    def __repr__(self) -> str:
        state = f"on {self._device}" if self._device else "stopped"
        return f"<zelmicspi.Simulator {' '.join(self._arguments) or 'usb'} {state}>"
