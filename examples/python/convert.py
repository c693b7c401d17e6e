#!/usr/bin/python3
"""Prints the five forms of one address, as the morbex command's report
gives them, through the C interface of the shared morbex library.

    examples/python/convert.py ADDRESS

Writes one JSON object (the members "ecashaddr", "bitcoincashaddr",
"legacy", "copay" and "hash") and exits 0, or writes the error message to
standard error and exits 1. The library is loaded by its soname through
the system loader: an installed package, or LD_LIBRARY_PATH set to the
directory that holds libmorbex.so.0.1.
"""
import ctypes
import json
import os
import sys

SONAME = "libmorbex.so.0.1"
TEXT_SIZE = 136  # MORBEX_TEXT_SIZE of <morbex/morbex.h>
MEMBERS = ("ecashaddr", "bitcoincashaddr", "legacy", "copay", "hash")


class Formats(ctypes.Structure):
    """struct morbex_formats of <morbex/morbex.h>."""

    _fields_ = [(name, ctypes.c_char * TEXT_SIZE) for name in MEMBERS + ("message",)]


def load():
    library = ctypes.CDLL(SONAME)
    library.morbex_get_all_formats.argtypes = [
        ctypes.c_char_p,
        ctypes.c_size_t,
        ctypes.POINTER(Formats),
    ]
    library.morbex_get_all_formats.restype = ctypes.c_int
    return library


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: convert.py ADDRESS\n")
        return 2
    # The argument's bytes as the command receives them.
    text = os.fsencode(argv[1])
    library = load()
    out = Formats()
    if library.morbex_get_all_formats(text, len(text), ctypes.byref(out)) != 0:
        sys.stderr.write(out.message.decode() + "\n")
        return 1
    report = {name: getattr(out, name).decode() for name in MEMBERS}
    sys.stdout.write(json.dumps(report, indent=2) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
