"""The example that prints the settings as JSON and zelmic --json speak one
schema: the same member names, numbers as numbers, bytes as hex pairs, and a
failure as the same "error" object."""

import json
import os
import subprocess
import sys

from conftest import BUILD, REPOSITORY

import zelmicspi

ZELMIC = BUILD / "tools" / "zelmic" / "zelmic"
EXAMPLE = REPOSITORY / "examples" / "python" / "settings_json.py"


def run(program, *args):
    env = dict(os.environ, PYTHONPATH=str(REPOSITORY / "python" / "src"))
    return subprocess.run([*program, *args], capture_output=True, text=True, timeout=60, env=env)


def test_the_example_and_the_tool_give_the_same_members_alike():
    with zelmicspi.Simulator() as sim:
        example = json.loads(run([sys.executable, str(EXAMPLE)], "--usb", sim.device).stdout)
        tool = {}
        for subcommand in (["identify"], ["box-serial"], ["no2", "get"], ["o2ref", "get"], ["boxes"]):
            tool.update(json.loads(run([str(ZELMIC)], "--usb", sim.device, "--json", *subcommand).stdout))
    assert tool.keys() <= example.keys()
    assert {key: example[key] for key in tool} == tool
    assert isinstance(tool["boxes"][0], int) and tool["no2_addition"] == "10 21 32 43 54 65 76"


def test_a_failure_is_the_same_error_object(tmp_path):
    missing = str(tmp_path / "ttyUSB9")
    example = run([sys.executable, str(EXAMPLE)], "--usb", missing)
    tool = run([str(ZELMIC)], "--usb", missing, "--json", "identify")
    assert example.returncode == tool.returncode == 1
    example_error, tool_error = json.loads(example.stdout)["error"], json.loads(tool.stdout)["error"]
    assert example_error.keys() == tool_error.keys() == {"message", "code", "code_name"}
    assert (example_error["code"], example_error["code_name"]) == (tool_error["code"], tool_error["code_name"])
