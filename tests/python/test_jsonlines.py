"""morbex.json_lines and python3 -m morbex: one line of JSON a text, in
order, agreeing with the command's report and its messages."""
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import morbex
import morbex._jsonlines
from conftest import UNWRITABLE_STDOUTS, run_command

LEGACY = "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu"
TEXTS = [
    LEGACY.encode(),
    b"hello",
    b"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se",
    b"",
    b"\xff",
    b"1Wh4bh",
    b"LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd",
    "B\u0130TCOINCASH:QQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSNZSXKJW8A3X".encode(),
    b'a "quoted" \\ text\t',
    b"bchtest:pvch8mmxy0rtfrlarg7ucrxxfzds5pamg73h7370aa87d80gyhqxq7fqng6m6",
    LEGACY.encode() + b"\r",  # kept as it is: refused
]


def want_line(command_report, text: bytes) -> str:
    """The line of text: the command's record or its message, with the
    library's code, as json.dumps writes it compactly."""
    records, messages = command_report
    key = os.fsdecode(text)
    if text in records:
        value = {"text": key, **records[text]}
    else:
        value = {"text": key, "error": messages[text], "code": morbex.get_all_formats_many([text])[0].code}
    try:
        return json.dumps(value, separators=(",", ":"), ensure_ascii=False).encode("utf-8").decode() + "\n"
    except UnicodeEncodeError:  # a text that is not UTF-8: ASCII escapes
        return json.dumps(value, separators=(",", ":")) + "\n"


@pytest.fixture(scope="module")
def want(command):
    return [want_line(run_command(command, [text]), text) for text in TEXTS]


# str and bytes give the same lines; batches of 3 texts cut the list.
@pytest.mark.parametrize("batch", [3, morbex._jsonlines.BATCH])
@pytest.mark.parametrize("as_str", [False, True])
def test_json_lines_is_the_report_line_by_line(want, monkeypatch, batch, as_str):
    monkeypatch.setattr(morbex._jsonlines, "BATCH", batch)
    texts = [os.fsdecode(t) for t in TEXTS] if as_str else TEXTS
    got = list(morbex.json_lines(iter(texts)))
    assert got == want
    for line, text in zip(got, TEXTS):
        value = json.loads(line)
        assert os.fsencode(value["text"]) == text
        line.encode("utf-8")  # every line is UTF-8


def test_json_lines_of_nothing():
    assert list(morbex.json_lines([])) == []


@pytest.mark.parametrize("texts", [LEGACY, LEGACY.encode(), [LEGACY, 1]])
def test_json_lines_takes_an_iterable_of_texts(texts):
    with pytest.raises(TypeError):
        list(morbex.json_lines(texts))


def run_module(args, stdin=b"", **kwargs):
    package = str(Path(morbex.__file__).resolve().parent.parent)
    env = dict(os.environ, PYTHONPATH=package)
    kwargs.setdefault("stdout", subprocess.PIPE)
    return subprocess.run(
        [sys.executable, "-m", "morbex", *args], input=stdin, stderr=subprocess.PIPE, env=env, **kwargs
    )


# The lines of standard input, each without its newline and nothing else
# (a last line may lack it); or the arguments, after an optional "--".
@pytest.mark.parametrize(
    "args, stdin",
    [
        ([], b"".join(t + b"\n" for t in TEXTS)),
        ([], b"\n".join(TEXTS)),
        (TEXTS[:3], b"ignored\n"),
        ([b"--", *TEXTS[:3]], b""),
    ],
)
def test_module_writes_a_line_a_text(want, args, stdin):
    got = run_module(args, stdin)
    texts = [t for t in args if t != b"--"] or TEXTS
    assert (got.returncode, got.stdout, got.stderr) == (0, "".join(want[: len(texts)]).encode(), b"")


def test_module_with_empty_input():
    got = run_module([], b"")
    assert (got.returncode, got.stdout, got.stderr) == (0, b"", b"")


@pytest.mark.parametrize("option", [b"-h", b"--help"])
def test_module_usage(option):
    from morbex.__main__ import USAGE

    got = run_module([option, LEGACY.encode()])
    assert (got.returncode, got.stdout, got.stderr) == (0, USAGE.encode(), b"")


# Nothing else is an option; "--" ends them, so "-x" is then a text.
def test_module_refuses_an_option():
    from morbex.__main__ import USAGE

    got = run_module([b"-x", LEGACY.encode()])
    assert (got.returncode, got.stdout, got.stderr) == (2, b"", b"python3 -m morbex: no option '-x'\n" + USAGE.encode())
    got = run_module([b"--", b"-x"])
    assert (got.returncode, json.loads(got.stdout)) == (0, {"text": "-x", "error": "unable to decode address", "code": 1})


@pytest.mark.parametrize("open_stdout, message", UNWRITABLE_STDOUTS)
def test_module_reports_an_unwritable_stdout(open_stdout, message):
    stdout = open_stdout()
    try:
        got = run_module([], LEGACY.encode() + b"\n", stdout=stdout)
    finally:
        os.close(stdout)
    assert (got.returncode, got.stderr) == (1, message)
