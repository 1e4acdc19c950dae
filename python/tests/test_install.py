"""A new user's path: the wheel made offline with Debian's build tools,
pip-installed offline into a venv of each interpreter at hand (Debian's, and
the python3 on PATH when that is another, such as a version manager's), then
the README's snippet and the example script run with it."""

import json
import os
import shutil
import subprocess
import sys
import zipfile

import pytest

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


def other_interpreter():
    """The python3 on PATH, when it is not the one running the tests."""
    on_path = shutil.which("python3")
    if not on_path:
        return None
    real = subprocess.run([on_path, "-c", "import sys; print(sys.executable)"], capture_output=True, text=True)
    if real.returncode != 0 or os.path.realpath(real.stdout.strip()) == os.path.realpath(sys.executable):
        return None
    return real.stdout.strip()


@pytest.fixture(scope="module")
def wheel(tmp_path_factory):
    """The wheel, as CI makes it: `python3 -m build --no-isolation --wheel`
    with Debian's interpreter, python3-build and python3-wheel."""
    work = tmp_path_factory.mktemp("wheel")
    # The source is copied: a build leaves build/ and egg-info beside it.
    source = work / "python"
    shutil.copytree(REPOSITORY / "python", source, ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    run([sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", str(work / "dist"), str(source)])
    (built,) = (work / "dist").glob("zelmicspi-*-py3-none-any.whl")
    return built


def test_the_wheel_carries_licence_author_and_home_page(wheel):
    with zipfile.ZipFile(wheel) as archive:
        names = archive.namelist()
        metadata = archive.read(next(n for n in names if n.endswith(".dist-info/METADATA"))).decode()
        licence = archive.read(next(n for n in names if n.endswith(".dist-info/LICENSE"))).decode()
    assert licence == (REPOSITORY / "LICENSE").read_text()
    for field in ["License: MIT", "Author-email: the zelmicspi developers", "Project-URL: Homepage, https://"]:
        assert field in metadata, field


@pytest.mark.parametrize("interpreter", ["debian", "on_path"])
def test_pip_install_then_the_snippet_and_the_example(tmp_path, wheel, interpreter):
    venv = tmp_path / "venv"
    if interpreter == "debian":
        # Debian's pip from the system site serves the venv as its own copy
        # would, without the seconds that copying it in takes.
        run([sys.executable, "-m", "venv", "--system-site-packages", "--without-pip", str(venv)])
    else:
        other = other_interpreter()
        if other is None:
            pytest.skip("the python3 on PATH is the interpreter running the tests")
        # Its own pip, from the wheel every interpreter carries: nothing
        # from the network, nothing of Debian's.
        run([other, "-m", "venv", str(venv)])
    python = str(venv / "bin" / "python")
    run([python, "-m", "pip", "install", "--no-index", "--quiet", str(wheel)])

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
    assert settings["boxes"] == ["0x0111", "0x0222", "0x0333"]
    assert settings["ident"] == 0x1234 and settings["link"] == "usb"
