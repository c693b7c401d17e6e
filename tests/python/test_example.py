"""examples/python/convert.py against the morbex command: the record of the
command's report for the address, written as jq writes it, or the
command's message on standard error with exit status 1."""
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import morbex
from conftest import UNWRITABLE_STDOUTS, run_command

CONVERT = Path(__file__).resolve().parents[2] / "examples/python/convert.py"
ADDRESS = b"bchtest:pvch8mmxy0rtfrlarg7ucrxxfzds5pamg73h7370aa87d80gyhqxq7fqng6m6"


def convert(*args, **kwargs):
    package = str(Path(morbex.__file__).resolve().parent.parent)
    env = dict(os.environ, PYTHONPATH=package)
    return subprocess.run([sys.executable, str(CONVERT), *args], env=env, **kwargs)


@pytest.mark.parametrize(
    "text",
    [
        b"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu",
        ADDRESS,
        b"hello",
        b"\xff",
        b"LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd",
        b"bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe",
    ],
)
def test_convert_prints_the_commands_record(command, text):
    records, messages = run_command(command, [text])
    got = convert(text, capture_output=True)
    if text in records:
        want = (0, json.dumps(records[text], indent=2).encode() + b"\n", b"")
    else:
        want = (1, b"", messages[text].encode() + b"\n")
    assert (got.returncode, got.stdout, got.stderr) == want


@pytest.mark.parametrize("args", [[], [b"a", b"b"]])
def test_convert_takes_one_address(args):
    got = convert(*args, capture_output=True)
    assert (got.returncode, got.stdout, got.stderr) == (2, b"", b"usage: convert.py ADDRESS\n")


# A standard output that cannot take the report gives one line, no traceback.
@pytest.mark.parametrize("open_stdout, message", UNWRITABLE_STDOUTS)
def test_convert_reports_an_unwritable_stdout(open_stdout, message):
    stdout = open_stdout()
    try:
        got = convert(ADDRESS, stdout=stdout, stderr=subprocess.PIPE)
    finally:
        os.close(stdout)
    assert (got.returncode, got.stderr) == (1, message)
