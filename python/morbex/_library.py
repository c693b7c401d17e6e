"""Finding libmorbex and declaring the C functions of <morbex/morbex.h>.

The package is written for one ABI version of the library (ABI_VERSION):
load() refuses a library of another. The sizes below and the records'
first layouts are those of that ABI version, which the tests compare with
the C header when it is at hand; the report's members, which a library of
the same ABI version may have more of, are read from the library's table
at load time, and so is the record that holds them.
"""
from __future__ import annotations

import ctypes
import os

# The shared library by its soname, the Debian package that holds it, and
# the ABI version that both stand for (MORBEX_ABI_VERSION).
SONAME = "libmorbex.so.0.2"
LIBRARY_PACKAGE = "libmorbex0.2"
ABI_VERSION = 2

# Buffer sizes of <morbex/morbex.h>, final NUL byte included.
TEXT_SIZE = 136
NAME_SIZE = 16
PREFIX_SIZE = 21
PAYLOAD_SIZE = 64
BYTECODE_SIZE = 35
# The bounds of a diagnosis: positions, and detail bytes with the NUL.
MAX_POSITIONS = 2
DETAIL_SIZE = 84
PAYLOAD_HEX_SIZE = 129

# Text lengths of <morbex/morbex.h>, in bytes.
MAX_TEXT_LENGTH = 131071
MAX_ADDRESS_TEXT_LENGTH = 126

def formats_record(keys) -> type:
    """struct morbex_formats as the library fills it: its size and message,
    then one text for each of the report's members, named by its key."""
    fields = [("size", ctypes.c_size_t), ("message", ctypes.c_char * TEXT_SIZE)]
    return type(
        "Formats",
        (ctypes.Structure,),
        {"__doc__": "struct morbex_formats.", "_fields_": fields + [(key, ctypes.c_char * TEXT_SIZE) for key in keys]},
    )


class Description(ctypes.Structure):
    """struct morbex_description."""

    _fields_ = [
        ("size", ctypes.c_size_t),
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
        ("size", ctypes.c_size_t),
        ("prefix", ctypes.c_char * PREFIX_SIZE),
        ("type", ctypes.c_int),
        ("payload_size", ctypes.c_size_t),
        ("payload", ctypes.c_ubyte * PAYLOAD_SIZE),
    ]


class Diagnosis(ctypes.Structure):
    """struct morbex_diagnosis."""

    _fields_ = [
        ("size", ctypes.c_size_t),
        ("form", ctypes.c_int),
        ("reason", ctypes.c_int),
        ("position_count", ctypes.c_size_t),
        ("positions", ctypes.c_size_t * MAX_POSITIONS),
        ("detail", ctypes.c_char * DETAIL_SIZE),
    ]


_text = [ctypes.c_char_p, ctypes.c_size_t]
_out_text = [ctypes.c_char_p, ctypes.c_size_t]
_int = ctypes.c_int
_size = ctypes.c_size_t

# name: (result type, argument types)
PROTOTYPES = {
    "morbex_version": (ctypes.c_char_p, []),
    "morbex_abi_version": (_int, []),
    "morbex_report_member_count": (_size, []),
    "morbex_report_member_key": (ctypes.c_char_p, [_size]),
    "morbex_report_member_form": (_int, [_size]),
    "morbex_currency_count": (_int, []),
    "morbex_currency_name": (ctypes.c_char_p, [_int]),
    "morbex_currency_prefix": (ctypes.c_char_p, [_int, _int]),
    "morbex_error_count": (_int, []),
    "morbex_error_name": (ctypes.c_char_p, [_int]),
    "morbex_joined_size": (_size, [_size, _size]),
    "morbex_error_text": (ctypes.c_char_p, [_int]),
    "morbex_last_error_message": (ctypes.c_char_p, []),
    # The records and arrays go as plain pointers: the package builds them
    # itself, the report's record from the library's table.
    "morbex_get_all_formats": (_int, _text + [ctypes.c_void_p]),
    "morbex_get_all_formats_many": (
        _int,
        [ctypes.c_void_p, ctypes.c_void_p, _size, ctypes.c_void_p, _size, ctypes.c_void_p],
    ),
    "morbex_get_all_formats_joined": (
        _int,
        [ctypes.c_void_p, ctypes.c_void_p, _size, _size, ctypes.c_void_p, _size]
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
    loader. Raises one ImportError saying what to install or set, also for
    a library of another ABI version than this package's."""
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
    # The version first: a library of another layout is refused before any
    # record of this package's layout reaches it.
    try:
        abi_version = library.morbex_abi_version
    except AttributeError:
        if hasattr(library, "morbex_version"):  # the first layout had no ABI number
            raise ImportError(
                f"morbex: {name} has ABI version 1, this package is for ABI version "
                f"{ABI_VERSION}; {advice}"
            ) from None
        abi_version = None
    if abi_version is not None:
        abi_version.restype = ctypes.c_int
        abi_version.argtypes = []
        if abi_version() != ABI_VERSION:
            raise ImportError(
                f"morbex: {name} has ABI version {abi_version()}, this package is for ABI "
                f"version {ABI_VERSION}; {advice}"
            )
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


def report_keys(library: ctypes.CDLL) -> tuple:
    """The JSON keys of the report's members, in its order: the library's
    table."""
    count = library.morbex_report_member_count()
    return tuple(library.morbex_report_member_key(i).decode() for i in range(count))
