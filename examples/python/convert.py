#!/usr/bin/python3
"""Prints the five forms of one address, as the morbex command's report
gives them, with the morbex Python package.

    examples/python/convert.py ADDRESS

Writes one JSON object (the members "ecashaddr", "bitcoincashaddr",
"legacy", "copay" and "hash") and exits 0, or writes the error message to
standard error and exits 1. From a source tree: PYTHONPATH=python and
MORBEX_LIBRARY=<the shared libmorbex>.
"""
import json
import os
import sys

import morbex


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: convert.py ADDRESS\n")
        return 2
    try:
        # sys.argv holds the argument's bytes, as the command receives them.
        report = morbex.get_all_formats(argv[1])
    except morbex.Error as error:
        sys.stderr.write(f"{error}\n")
        return 1
    try:
        sys.stdout.write(json.dumps(report, indent=2) + "\n")
        sys.stdout.flush()
    except OSError as error:
        # A closed pipe or a full disk. What could not be written must not
        # be written again when Python flushes at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        sys.stderr.write(f"unable to write report: {error.strerror}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
