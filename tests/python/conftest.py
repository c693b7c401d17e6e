"""What the tests of the morbex package run against.

MORBEX_LIBRARY (the shared library; else its soname through the system
loader) is read by the package itself; MORBEX_COMMAND names the morbex
command whose report the package must agree with (else `morbex` on PATH).
"""
import json
import os
import shutil
import subprocess
from typing import Dict, List, Tuple

import pytest


@pytest.fixture(scope="session")
def command() -> str:
    path = os.environ.get("MORBEX_COMMAND") or shutil.which("morbex")
    if not path:
        pytest.fail("no morbex command: set MORBEX_COMMAND or put morbex on PATH")
    return path


def run_command(command: str, texts: List[bytes]) -> Tuple[Dict[bytes, dict], Dict[bytes, str]]:
    """The command's report on texts: the records of those it converts,
    and the message of each that it refuses (one run per refused text,
    so that each message is known to be its own)."""
    result = subprocess.run([command, "--", *texts], capture_output=True, check=True)
    report = {key.encode(): value for key, value in json.loads(result.stdout).items()}
    messages = {}
    for text in texts:
        if text in report:
            continue
        line = subprocess.run([command, "--", text], capture_output=True, check=True).stderr
        # unable to decode address "TEXT": MESSAGE, or unable to convert ...
        messages[text] = line.decode().rstrip("\n").rsplit('": ', 1)[1]
    return report, messages


def _closed_pipe() -> int:
    read, write = os.pipe()
    os.close(read)
    return write


# Standard outputs that cannot take a report, each with the one line the
# package's programs then write: (a function that opens it, the line).
UNWRITABLE_STDOUTS = [
    (lambda: os.open("/dev/full", os.O_WRONLY), b"unable to write report: No space left on device\n"),
    (_closed_pipe, b"unable to write report: Broken pipe\n"),
]
