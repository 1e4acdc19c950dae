"""A new user's path: pip install the package offline with Debian's build
tools, then run the README's snippet and the example script with it."""

import json
import os
import shutil
import subprocess
import sys

from conftest import BUILD, REPOSITORY

SNIPPET = """
import zelmicspi
with zelmicspi.Simulator() as sim:
    with zelmicspi.open_usb(sim.device) as inst:      # or open_serial(dev, block_mode=True)
        print(inst.ident, inst.serial_number)         # identified on open
        no2 = inst.no2_addition()                     # 7 bytes
        inst.set_no2_addition(no2)
        boxes = inst.box_list()                       # leading byte and the entries
        data = inst.read(0x2506, size=7)
        print(no2.hex(), boxes.leading, boxes.entries, data == no2)
"""


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)
    assert result.returncode == 0, f"{command} failed:\n{result.stdout}\n{result.stderr}"
    return result.stdout


def test_pip_install_then_the_snippet_and_the_example(tmp_path):
    # The source is copied: a build leaves build/ and egg-info beside it.
    source = tmp_path / "python"
    shutil.copytree(REPOSITORY / "python", source, ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    venv = tmp_path / "venv"
    # Debian's pip from the system site serves the venv as its own copy
    # would, without the seconds that copying it in takes.
    run([sys.executable, "-m", "venv", "--system-site-packages", "--without-pip", str(venv)])
    python = str(venv / "bin" / "python")
    run([python, "-m", "pip", "install", "--no-index", "--no-build-isolation", "--quiet", str(source)])

    env = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    env["ZELMICSPI_DIR"] = str(BUILD)
    where = run([python, "-c", "import zelmicspi, pathlib; print(pathlib.Path(zelmicspi.__file__).parent)"], env=env, cwd=tmp_path)
    assert where.strip().startswith(str(venv)), "the installed package, not the source tree"
    installed = venv.glob("lib/python3*/site-packages/zelmicspi/py.typed")
    assert list(installed), "py.typed is installed for type checkers"

    assert run([python, "-c", SNIPPET], env=env, cwd=tmp_path).splitlines() == [
        "4660 1000",
        "10213243546576 3 [273, 546, 819] True",
    ]
    settings = json.loads(run([python, str(REPOSITORY / "examples" / "python" / "settings_json.py")], env=env, cwd=tmp_path))
    assert settings["no2_addition"] == "10 21 32 43 54 65 76"
    assert settings["boxes"] == [0x0111, 0x0222, 0x0333]
    assert settings["ident"] == 0x1234 and settings["link"] == "usb"
