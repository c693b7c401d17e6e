"""Finding libmorbex and declaring the C functions of <morbex/morbex.h>.

The layouts and sizes below are those of the C header; the tests compare
them with the header itself when it is at hand.
"""
from __future__ import annotations

import ctypes
import os

# The shared library by its soname, and the Debian package that holds it.
SONAME = "libmorbex.so.0.1"
LIBRARY_PACKAGE = "libmorbex0.1"

# Buffer sizes of <morbex/morbex.h>, final NUL byte included.
TEXT_SIZE = 136
NAME_SIZE = 16
PREFIX_SIZE = 21
PAYLOAD_SIZE = 64
BYTECODE_SIZE = 35
JOINED_SIZE = 681
# The bounds of a diagnosis: positions, and detail bytes with the NUL.
MAX_POSITIONS = 2
DETAIL_SIZE = 84
PAYLOAD_HEX_SIZE = 129

# Text lengths of <morbex/morbex.h>, in bytes.
MAX_TEXT_LENGTH = 131071
MAX_ADDRESS_TEXT_LENGTH = 126

FORMAT_MEMBERS = ("ecashaddr", "bitcoincashaddr", "legacy", "copay", "hash")


class Formats(ctypes.Structure):
    """struct morbex_formats."""

    _fields_ = [(name, ctypes.c_char * TEXT_SIZE) for name in FORMAT_MEMBERS + ("message",)]


class Description(ctypes.Structure):
    """struct morbex_description."""

    _fields_ = [
        ("form", ctypes.c_int),
        ("currency", ctypes.c_int),
        ("has_prefix", ctypes.c_int),
        ("prefix", ctypes.c_char * NAME_SIZE),
        ("upper_case", ctypes.c_int),
        ("network", ctypes.c_int),
        ("type", ctypes.c_int),
        ("payload_size", ctypes.c_size_t),
        ("payload", ctypes.c_ubyte * PAYLOAD_SIZE),
    ]


class CashAddr(ctypes.Structure):
    """struct morbex_cashaddr."""

    _fields_ = [
        ("prefix", ctypes.c_char * PREFIX_SIZE),
        ("type", ctypes.c_int),
        ("payload_size", ctypes.c_size_t),
        ("payload", ctypes.c_ubyte * PAYLOAD_SIZE),
    ]


class Diagnosis(ctypes.Structure):
    """struct morbex_diagnosis."""

    _fields_ = [
        ("form", ctypes.c_int),
        ("reason", ctypes.c_int),
        ("position_count", ctypes.c_size_t),
        ("positions", ctypes.c_size_t * MAX_POSITIONS),
        ("detail", ctypes.c_char * DETAIL_SIZE),
    ]


_text = [ctypes.c_char_p, ctypes.c_size_t]
_out_text = [ctypes.c_char_p, ctypes.c_size_t]
_int = ctypes.c_int

# name: (result type, argument types)
PROTOTYPES = {
    "morbex_version": (ctypes.c_char_p, []),
    "morbex_error_text": (ctypes.c_char_p, [_int]),
    "morbex_last_error_message": (ctypes.c_char_p, []),
    "morbex_get_all_formats": (_int, _text + [ctypes.POINTER(Formats)]),
    # The arrays go as plain pointers: the package builds them itself.
    "morbex_get_all_formats_many": (
        _int,
        [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_void_p],
    ),
    "morbex_get_all_formats_joined": (
        _int,
        [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t]
        + [ctypes.POINTER(ctypes.c_size_t), ctypes.c_void_p],
    ),
    "morbex_describe": (_int, _text + [ctypes.POINTER(Description)]),
    "morbex_is_valid": (_int, _text),
    "morbex_convert": (_int, _text + [_int] + _out_text),
    "morbex_payload_hex": (_int, _text + _out_text),
    "morbex_locking_bytecode": (
        _int,
        _text + [ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_size_t)],
    ),
    "morbex_from_locking_bytecode": (
        _int,
        [ctypes.c_char_p, ctypes.c_size_t, _int, _int] + _out_text,
    ),
    "morbex_electrum_script_hash": (_int, _text + _out_text),
    "morbex_encode": (_int, [_int, ctypes.c_char_p, ctypes.c_size_t, _int, _int] + _out_text),
    "morbex_encode_with_prefix": (
        _int,
        _text + [_int, ctypes.c_char_p, ctypes.c_size_t] + _out_text,
    ),
    "morbex_decode_any_prefix": (_int, _text + [ctypes.POINTER(CashAddr)]),
    "morbex_diagnose": (_int, _text + [ctypes.POINTER(Diagnosis)]),
}


def load() -> ctypes.CDLL:
    """The C library with its functions declared: the file named by
    MORBEX_LIBRARY when that is set, else the soname through the system
    loader. Raises one ImportError saying what to install or set."""
    path = os.environ.get("MORBEX_LIBRARY")
    name = path or SONAME
    advice = (
        f"install the Debian package {LIBRARY_PACKAGE}, or set MORBEX_LIBRARY "
        f"to the path of {SONAME}"
    )
    try:
        library = ctypes.CDLL(name)
    except OSError as error:
        raise ImportError(f"morbex: cannot load {name} ({error}); {advice}") from None
    for function, (result, arguments) in PROTOTYPES.items():
        try:
            declared = getattr(library, function)
        except AttributeError:
            raise ImportError(
                f"morbex: {name} has no {function}: it is not the library this "
                f"package is for; {advice}"
            ) from None
        declared.restype = result
        declared.argtypes = arguments
    return library
