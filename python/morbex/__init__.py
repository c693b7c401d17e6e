"""Bitcoin Cash and eCash addresses from Python: read, described and
converted by the morbex library through its C interface.

    >>> import morbex
    >>> morbex.convert("16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", morbex.Form.ECASH)
    'ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se'

A text is a str or a bytes-like object (bytes, bytearray, or a memoryview
of bytes); bytes are read as they are, as the morbex command reads its
arguments, and a str is read as its UTF-8 bytes, with the surrogate escapes
of sys.argv ("\\udc80" to "\\udcff") turned back into the bytes they stand
for. Any other lone surrogate ("\\ud800") goes as the three bytes that
"surrogatepass" gives it: no UTF-8 text holds them, so the library reads
them as invalid bytes and refuses the text as it refuses any other that is
not UTF-8. Payloads and bytecode are bytes-like objects only, and numbers
(types, networks, forms) ints or IntEnums: anything else raises TypeError,
so that an int or a list is never taken for the bytes of a hash. Every
failure of the library raises morbex.Error, whose .code is a
morbex.ErrorCode and whose message is the library's; it pickles, so it
crosses into and out of worker processes.

The library is the file named by the environment variable MORBEX_LIBRARY,
else libmorbex by its soname through the system loader.
"""
from __future__ import annotations

import array
import bisect
import codecs
import ctypes
import enum
import itertools
import operator
from dataclasses import dataclass
from typing import Any, Dict, Iterable, List, Optional, Tuple, Union

from . import _library
from ._library import TEXT_SIZE

__all__ = [
    "AddressType",
    "CashAddr",
    "Currency",
    "Description",
    "DiagnosedForm",
    "Diagnosis",
    "Error",
    "ErrorCode",
    "Form",
    "Formats",
    "Network",
    "Text",
    "TextForm",
    "convert",
    "decode_any_prefix",
    "describe",
    "diagnose",
    "electrum_script_hash",
    "encode",
    "encode_with_prefix",
    "error_text",
    "from_locking_bytecode",
    "get_all_formats",
    "get_all_formats_many",
    "is_valid",
    "json_lines",
    "locking_bytecode",
    "payload_hex",
    "version",
]

_c = _library.load()
# The report's members, as the library loaded has them, and its record.
_REPORT_KEYS = _library.report_keys(_c)
_Formats = _library.formats_record(_REPORT_KEYS)

Text = Union[str, bytes, bytearray, memoryview]
BytesLike = Union[bytes, bytearray, memoryview]
# The command's report for one address: its members in its order, keyed as
# in the command's JSON report ("ecashaddr", ..., "hash").
Formats = Dict[str, str]


class ErrorCode(enum.IntEnum):
    """The error codes of the library (MORBEX_ERROR_...; the tests compare
    them with the library's table, morbex_error_name)."""

    UNABLE_TO_DECODE_ADDRESS = 1
    UNKNOWN_ADDRESS_TYPE = 2
    INVALID_ADDRESS_NETWORK = 3
    INVALID_ADDRESS_TYPE = 4
    INVALID_ADDRESS_SIZE = 5
    NO_VIABLE_PREFIX = 6
    MIXED_CASE = 7
    INVALID_BASE32 = 8
    INVALID_BYTE = 9
    CHECKSUM_FAILED = 10
    INSUFFICIENT_PACKED_DATA = 11
    NON_ZERO_PADDING = 12
    INVALID_SIZE_INFORMATION = 13
    INSUFFICIENT_DECODED_DATA = 14
    EMPTY_BASE58_INPUT = 15
    INVALID_BASE58_CHARACTER = 16
    NO_LOCKING_BYTECODE = 17
    UNSUPPORTED_LOCKING_BYTECODE = 18
    BUFFER_TOO_SMALL = 19
    OUT_OF_MEMORY = 20
    INVALID_ARGUMENT = 21
    TEXT_TOO_LONG = 22
    INVALID_PREFIX = 23
    # The reasons of diagnose that no other call gives.
    MISSING_CHARACTER = 24
    EXTRA_CHARACTER = 25
    INVALID_LENGTH = 26
    OTHER_CHAIN_BECH32 = 27
    MISSING_PREFIX = 28
    EMPTY_ADDRESS = 29
    VALID_UNDER_OTHER_PREFIX = 30
    PREFIX_OF_NO_NETWORK = 31
    WHITE_SPACE = 32
    INVISIBLE_CHARACTER = 33


class Form(enum.IntEnum):
    """The forms convert writes (MORBEX_FORM_...)."""

    ECASH = 0
    BITCOINCASH = 1
    LEGACY = 2
    COPAY = 3
    HASH = 4
    ECASH_TOKENS = 5
    BITCOINCASH_TOKENS = 6


class Network(enum.IntEnum):
    """The networks (MORBEX_NETWORK_...)."""

    MAIN = 0
    TEST = 1
    REGTEST = 2


class TextForm(enum.IntEnum):
    """How a text is written (MORBEX_TEXT_...)."""

    CASHADDR = 0
    LEGACY = 1
    COPAY = 2


class Currency(enum.IntEnum):
    """The currency a CashAddr prefix names (MORBEX_CURRENCY_...; the tests
    compare them with the library's table, morbex_currency_name)."""

    BITCOINCASH = 1
    ECASH = 2


class AddressType(enum.IntEnum):
    """CashAddr type numbers (MORBEX_TYPE_...)."""

    P2KH = 0
    P2SH = 1
    TOKEN_P2KH = 2
    TOKEN_P2SH = 3


class Error(Exception):
    """A failure of the library: .code and the library's message."""

    def __init__(self, code: ErrorCode, message: str) -> None:
        super().__init__(message)
        self.code = code
        self.message = message

    def __repr__(self) -> str:
        return f"morbex.Error(ErrorCode.{self.code.name}, {self.message!r})"

    def __reduce__(self) -> Tuple[Any, ...]:
        # Exception pickles its args, which hold the message alone: an
        # Error from a worker process would not unpickle. The state keeps
        # what was added since (notes, attributes).
        return (type(self), (self.code, self.message), self.__dict__)


@dataclass(frozen=True)
class Description:
    """What a text is: how it is written and the address it holds.

    prefix is the CashAddr prefix as written, None when the text has none
    or is a legacy text; currency is None for a legacy text, which both
    currencies share."""

    form: TextForm
    prefix: Optional[str]
    currency: Optional[Currency]
    upper_case: bool
    network: Network
    type: AddressType
    payload: bytes


def _surrogates(error: UnicodeError) -> Tuple[bytes, int]:
    """The encoding error handler of texts: an escape of sys.argv is its
    byte, any other lone surrogate its three "surrogatepass" bytes."""
    if not isinstance(error, UnicodeEncodeError):
        raise error
    out = bytearray()
    for char in error.object[error.start : error.end]:
        point = ord(char)
        if 0xDC80 <= point <= 0xDCFF:
            out.append(point - 0xDC00)
        else:
            out += char.encode("utf-8", "surrogatepass")
    return bytes(out), error.end


_SURROGATES = "morbex.surrogates"
codecs.register_error(_SURROGATES, _surrogates)


def _bytes_like(value: Any, what: str) -> bytes:
    """value if it is bytes, a copy of a bytearray or of a memoryview of
    single bytes; TypeError for anything else, which bytes() would turn
    into bytes too (an int into that many zeros, a list of ints)."""
    if type(value) is bytes:
        return value
    if isinstance(value, (bytes, bytearray)):
        return bytes(value)
    if isinstance(value, memoryview):
        if value.itemsize != 1:
            raise TypeError(f"morbex: {what} is a memoryview of bytes, not of {value.format!r} items")
        return value.tobytes()
    raise TypeError(f"morbex: {what} is bytes, bytearray or memoryview, not {type(value).__name__}")


def _bytes(text: Text) -> bytes:
    if type(text) is bytes:
        return text
    if isinstance(text, str):
        return text.encode("utf-8", _SURROGATES)
    if isinstance(text, (bytes, bytearray, memoryview)):
        return _bytes_like(text, "a text")
    raise TypeError(f"morbex: a text is str or bytes-like, not {type(text).__name__}")


def _decode(data: bytes) -> str:
    return data.decode("utf-8", "surrogateescape")


# The range of a C int, the type of every number the C functions take.
_INT_MIN = -(2 ** (8 * ctypes.sizeof(ctypes.c_int) - 1))
_INT_MAX = -_INT_MIN - 1


def _number(value: Any) -> int:
    """An int argument of a C function. A str or a float raises TypeError
    (operator.index); an int outside a C int, which ctypes would cut to
    its low bits (2**32 into 0, a valid type), is refused here with the
    library's INVALID_ARGUMENT."""
    number = operator.index(value)
    if not _INT_MIN <= number <= _INT_MAX:
        code = ErrorCode.INVALID_ARGUMENT
        raise Error(code, _c.morbex_error_text(code).decode())
    return number


@dataclass(frozen=True)
class CashAddr:
    """A CashAddr text with any prefix, taken apart: the prefix in lower
    case, the type number (0 to 31) and the payload."""

    prefix: str
    type: int
    payload: bytes


def _error(code: int, message: Optional[bytes] = None) -> Error:
    """The Error of a failed call, with the message the library kept for
    this thread (the message numbers included) unless one is given."""
    if message is None:
        message = _c.morbex_last_error_message()
    return Error(ErrorCode(code), message.decode())


def _record(kind):
    """A record of the C interface with its size set."""
    out = kind()
    out.size = ctypes.sizeof(kind)
    return out


def _text_call(function, data: bytes, *arguments, size: int = TEXT_SIZE) -> str:
    out = ctypes.create_string_buffer(size)
    code = function(data, len(data), *arguments, out, size)
    if code:
        raise _error(code)
    return out.value.decode()


def describe(text: Text) -> Description:
    """What text is: any text the command reads, and the token-aware
    CashAddr texts (types 2 and 3) that it refuses."""
    data = _bytes(text)
    out = _record(_library.Description)
    code = _c.morbex_describe(data, len(data), ctypes.byref(out))
    if code:
        raise _error(code)
    return Description(
        form=TextForm(out.form),
        prefix=_decode(out.prefix) if out.has_prefix else None,
        currency=Currency(out.currency) if out.currency else None,
        upper_case=bool(out.upper_case),
        network=Network(out.network),
        type=AddressType(out.type),
        payload=bytes(out.payload[: out.payload_size]),
    )


def is_valid(text: Text) -> bool:
    """Whether the morbex command converts text."""
    data = _bytes(text)
    return bool(_c.morbex_is_valid(data, len(data)))


def convert(text: Text, form: Form) -> str:
    """text, in any form the command reads, written in form. The form
    decides token awareness."""
    return _text_call(_c.morbex_convert, _bytes(text), _number(form))


def get_all_formats(text: Text) -> Formats:
    """The command's report for text: a dict of its members in the report's
    order, keyed as in the command's JSON ("ecashaddr", "bitcoincashaddr",
    "legacy", "copay", "hash")."""
    data = _bytes(text)
    out = _record(_Formats)
    code = _c.morbex_get_all_formats(data, len(data), ctypes.byref(out))
    if code:
        raise _error(code, out.message)
    return {key: getattr(out, key).decode() for key in _REPORT_KEYS}


def payload_hex(text: Text) -> str:
    """Every payload byte of text as two lower-case hexadecimal digits."""
    data = _bytes(text)
    # A legacy payload may be of any length, and has fewer bytes than its
    # text has characters.
    return _text_call(_c.morbex_payload_hex, data, size=max(TEXT_SIZE, 2 * len(data) + 1))


def locking_bytecode(text: Text) -> bytes:
    """The locking bytecode that pays to text (for a token-aware text, that
    of its plain type)."""
    data = _bytes(text)
    out = (ctypes.c_ubyte * _library.BYTECODE_SIZE)()
    length = ctypes.c_size_t()
    code = _c.morbex_locking_bytecode(
        data, len(data), out, _library.BYTECODE_SIZE, ctypes.byref(length)
    )
    if code:
        raise _error(code)
    return bytes(out[: length.value])


def electrum_script_hash(text: Text) -> str:
    """The Electrum-protocol script hash of text: 64 lower-case hexadecimal
    digits."""
    return _text_call(_c.morbex_electrum_script_hash, _bytes(text))


def from_locking_bytecode(
    data: BytesLike, network: Network = Network.MAIN, form: Form = Form.ECASH
) -> str:
    """The address that the locking bytecode data pays to (P2KH, or P2SH
    with a 20-byte or a 32-byte hash), on network, written in form."""
    data = _bytes_like(data, "the bytecode")
    return _text_call(_c.morbex_from_locking_bytecode, data, _number(network), _number(form))


def encode(
    type: AddressType,
    payload: BytesLike,
    network: Network = Network.MAIN,
    form: Form = Form.ECASH,
) -> str:
    """The address of type P2KH or P2SH with the hash payload on network,
    written in form: the text that convert writes for it."""
    type, network, form = _number(type), _number(network), _number(form)
    payload = _bytes_like(payload, "a payload")
    out = ctypes.create_string_buffer(TEXT_SIZE)
    code = _c.morbex_encode(type, payload, len(payload), network, form, out, TEXT_SIZE)
    if code:
        raise _error(code)
    return out.value.decode()


def encode_with_prefix(prefix: Text, type: int, payload: BytesLike) -> str:
    """A CashAddr text with any prefix ("etoken", "simpleledger", ...; a-z
    and 0-9, at most 20 characters), the type number (0 to 31) and the
    payload."""
    data = _bytes(prefix)
    type = _number(type)
    payload = _bytes_like(payload, "a payload")
    out = ctypes.create_string_buffer(TEXT_SIZE)
    code = _c.morbex_encode_with_prefix(data, len(data), type, payload, len(payload), out, TEXT_SIZE)
    if code:
        raise _error(code)
    return out.value.decode()


def decode_any_prefix(text: Text) -> CashAddr:
    """A CashAddr text with any prefix, which it must carry, taken apart:
    the reverse of encode_with_prefix."""
    data = _bytes(text)
    out = _record(_library.CashAddr)
    code = _c.morbex_decode_any_prefix(data, len(data), ctypes.byref(out))
    if code:
        raise _error(code)
    return CashAddr(
        prefix=out.prefix.decode(),
        type=out.type,
        payload=bytes(out.payload[: out.payload_size]),
    )


def version() -> str:
    """The version of the loaded library, "MAJOR.MINOR.PATCH"."""
    return _c.morbex_version().decode()


# --- Diagnosis: what is wrong with a text, and where -------------------------


class DiagnosedForm(enum.IntEnum):
    """The text form a text most resembles (MORBEX_DIAGNOSED_...)."""

    UNKNOWN = 0  # the empty text
    CASHADDR = 1
    CASHADDR_WITHOUT_PREFIX = 2
    BASE58CHECK = 3
    BECH32 = 4  # another chain's Bech32 or Bech32m text


@dataclass(frozen=True)
class Diagnosis:
    """What is wrong with a text.

    reason is None for a text that is_valid accepts, else the ErrorCode of
    the one specific reason. positions are the indexes in the text as it
    was given (of characters in a str, of bytes in bytes) of the characters
    at fault, ascending, at most two: the first invalid character, the
    first of the odd case, or the located substitutions. detail is what
    the reason names ("ecash" for a prefix typo, "0" for a digit outside
    Base58), or ""."""

    form: DiagnosedForm
    reason: Optional[ErrorCode]
    positions: Tuple[int, ...]
    detail: str


def error_text(code: int) -> str:
    """The fixed message of an error code, as morbex_error_text gives it
    ("checksum verification failed"; "unknown error" for no code)."""
    return _c.morbex_error_text(_number(code)).decode()


def diagnose(text: Text) -> Diagnosis:
    """What is wrong with text and where; it never proposes a corrected
    address. One or two mistyped CashAddr characters after a prefix are
    located exactly (without a prefix, one where no other prefix's data
    lies near; see morbex_diagnose in morbex.h for what the positions
    promise):

    >>> morbex.diagnose("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q")
    Diagnosis(form=<DiagnosedForm.CASHADDR: 1>, reason=<ErrorCode.CHECKSUM_FAILED: 10>, positions=(50, 53), detail='')
    >>> morbex.diagnose("1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu").detail
    '0'

    A wallet highlights the characters at positions and shows
    morbex.error_text(reason) with the detail."""
    data = _bytes(text)
    out = _record(_library.Diagnosis)
    code = _c.morbex_diagnose(data, len(data), ctypes.byref(out))
    if code:
        raise _error(code)
    offsets = tuple(out.positions[: out.position_count])
    if isinstance(text, str) and offsets and len(data) != len(text):
        offsets = _char_indexes(text, offsets)
    return Diagnosis(
        form=DiagnosedForm(out.form),
        reason=ErrorCode(out.reason) if out.reason else None,
        positions=offsets,
        detail=_decode(out.detail),
    )


def _char_indexes(text: str, offsets: Tuple[int, ...]) -> Tuple[int, ...]:
    """The index in text of the character whose bytes hold each offset
    (a lone surrogate is three bytes, each of which the library may
    name)."""
    ends = list(itertools.accumulate(len(_bytes(char)) for char in text))
    return tuple(bisect.bisect_right(ends, offset) for offset in offsets)


# The batch call goes in slices of this many texts: one crossing of the
# boundary costs nothing beside a thousand conversions, and a slice's
# output (at most morbex_joined_size bytes a text, some 220 in use) stays
# in the processor's caches.
_SLICE = 1024
# array.array type codes of size_t and of a pointer.
_SIZE_T = next(t for t in "LQI" if array.array(t).itemsize == ctypes.sizeof(ctypes.c_size_t))
_POINTER = next(t for t in "LQI" if array.array(t).itemsize == ctypes.sizeof(ctypes.c_void_p))


class _Batch:
    """The texts of one get_all_formats_many in one buffer, each found by
    its address and length, and the output and codes of one slice."""

    def __init__(self, texts: List[Text]) -> None:
        try:
            joined_text = "".join(texts)
            self.joined = joined_text.encode("utf-8", _SURROGATES)
            self.lengths = array.array(_SIZE_T, map(len, texts))
            if len(self.joined) != len(joined_text):  # not ASCII: lengths in bytes
                raise TypeError
        except TypeError:
            data = [_bytes(text) for text in texts]
            self.joined = b"".join(data)
            self.lengths = array.array(_SIZE_T, map(len, data))
        base = ctypes.cast(ctypes.c_char_p(self.joined), ctypes.c_void_p).value
        self.starts = array.array(_POINTER, itertools.accumulate(self.lengths[:-1], initial=base))
        size = _c.morbex_joined_size(min(_SLICE, len(texts)), len(_REPORT_KEYS))
        self.out = bytearray(size)
        self.out_address = ctypes.addressof(ctypes.c_char.from_buffer(self.out))
        self.used = ctypes.c_size_t()
        self.codes = array.array("i", bytes(4 * min(_SLICE, len(texts))))

    def convert(self, first: int, count: int) -> List[str]:
        """The fields of texts[first:first + count]: for each its message
        and then its members, as the library's morbex_formats record holds
        them; their codes in codes."""
        code = _c.morbex_get_all_formats_joined(
            self.starts.buffer_info()[0] + first * self.starts.itemsize,
            self.lengths.buffer_info()[0] + first * self.lengths.itemsize,
            count,
            len(_REPORT_KEYS),
            self.out_address,
            len(self.out),
            ctypes.byref(self.used),
            self.codes.buffer_info()[0],
        )
        if code:  # only for NULL arrays or a short buffer, which these are not
            raise _error(code, _c.morbex_error_text(code))
        # Every field ends with a NUL byte: the last split is empty.
        return str(memoryview(self.out)[: self.used.value], "ascii").split("\0")


def _rows_reader(keys: Tuple[str, ...]):
    """A function that makes the report dicts of a slice's fields (each
    text's message, then its members): a dict display over the keys of the
    library loaded, compiled once at import, as collections.namedtuple
    compiles its class. It builds each dict at half the cost of
    dict(zip(keys, row)), which the batch call's goal needs. The keys go in
    as string literals (repr), the values as names of its own."""
    names = ", ".join(f"v{i}" for i in range(len(keys)))
    display = ", ".join(f"{key!r}: v{i}" for i, key in enumerate(keys))
    source = (
        "def rows(fields):\n"
        "    it = iter(fields)\n"
        f"    return [{{{display}}} for _, {names} in zip(*[it] * {len(keys) + 1})]\n"
    )
    scope: dict = {}
    exec(source, scope)  # noqa: S102 - built from the table's keys alone, as above
    return scope["rows"]


_rows = _rows_reader(_REPORT_KEYS)


def _read(fields: List[str], codes: array.array, count: int, extend) -> None:
    """The fields of a slice as dicts, or Errors."""
    step = 1 + len(_REPORT_KEYS)
    results = _rows(fields)
    codes = codes[:count]
    if codes.count(0) != count:
        for i, code in enumerate(codes):
            if code:
                results[i] = Error(ErrorCode(code), fields[step * i])
    extend(results)


def get_all_formats_many(texts: Iterable[Text]) -> List[Union[Formats, Error]]:
    """The command's report for each of texts, through the library's batch
    call: for each text, in order, what get_all_formats returns, or the
    Error it would raise. texts is an iterable of texts: a str or a
    bytes-like object itself raises TypeError (it is one text, whose
    characters or bytes would each be taken for one)."""
    if isinstance(texts, (str, bytes, bytearray, memoryview)):
        raise TypeError(
            f"morbex: get_all_formats_many takes an iterable of texts, not one {type(texts).__name__}; "
            "for one text: get_all_formats"
        )
    texts = list(texts)
    if not texts:
        return []
    batch = _Batch(texts)
    results: List[Union[Formats, Error]] = []
    for first in range(0, len(texts), _SLICE):
        count = min(_SLICE, len(texts) - first)
        _read(batch.convert(first, count), batch.codes, count, results.extend)
    return results


from ._jsonlines import json_lines  # noqa: E402 (it is built on the above)
