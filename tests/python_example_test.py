#!/usr/bin/python3
"""Runs examples/python/convert.py and the morbex command on the same
addresses: the example prints exactly the command's record for the
address, written as jq writes it ('morbex ADDRESS | jq ".[]"'), or the
command's error message on standard error with exit status 1.

    python_example_test.py CONVERT_PY MORBEX SONAME

SONAME is the soname of the library built beside MORBEX, which the
example must name.
"""
import json
import subprocess
import sys

ACCEPTED = [
    "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se",
    "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu",
    "ECTEST:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EYH6KRZZK3",
    "bchtest:pvch8mmxy0rtfrlarg7ucrxxfzds5pamg73h7370aa87d80gyhqxq7fqng6m6",
    "H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w",
]
REFUSED = [
    "hello",
    "1Wh4bh",  # empty payload: "invalid address size"
    "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd",  # version byte 48
    "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe",  # token-aware
]


def run(command):
    return subprocess.run(command, capture_output=True, check=False)


def main(convert, morbex, soname):
    with open(convert, encoding="utf-8") as source:
        if f'SONAME = "{soname}"' not in source.read():
            print(f"{convert} does not load {soname}, the soname of the library")
            return 1
    failures = 0
    for text in ACCEPTED:
        report = json.loads(run([morbex, text]).stdout)
        want = json.dumps(report[text], indent=2) + "\n"
        got = run([sys.executable, convert, text])
        if got.returncode != 0 or got.stdout.decode() != want or got.stderr:
            print(f"{text}: got {got.returncode} {got.stdout!r} {got.stderr!r}, want {want!r}")
            failures += 1
    for text in REFUSED:
        line = run([morbex, text]).stderr.decode()
        # "unable to decode address "TEXT": MESSAGE" or "unable to convert ..."
        message = line.split(f'"{text}": ', 1)[1]
        got = run([sys.executable, convert, text])
        if got.returncode != 1 or got.stdout or got.stderr.decode() != message:
            print(f"{text}: got {got.returncode} {got.stdout!r} {got.stderr!r}, want {message!r}")
            failures += 1
    if failures:
        print(f"{failures} failures")
        return 1
    print(f"{len(ACCEPTED) + len(REFUSED)} addresses agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
