"""What the package takes: bytes-like payloads and bytecode, str or
bytes-like texts, ints for numbers; everything else is a TypeError before
the library is called, and a text the library cannot read is a
morbex.Error, whatever the str holds."""
import array

import pytest

import morbex

T = morbex.AddressType
HASH = bytes(range(1, 21))
LEGACY = "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu"
ECASH = "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se"
BYTECODE = morbex.locking_bytecode(LEGACY)


# Each bytes-like form of the same bytes gives the same answer.
@pytest.mark.parametrize("wrap", [bytes, bytearray, memoryview, lambda b: memoryview(b"..." + b)[3:]])
@pytest.mark.parametrize(
    "call, data, want",
    [
        (lambda d: morbex.encode(T.P2KH, d), HASH, ECASH),
        (lambda d: morbex.encode_with_prefix("etoken", 0, d), HASH, "etoken:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsuqyucj5w"),
        (lambda d: morbex.from_locking_bytecode(d), BYTECODE, ECASH),
        (lambda d: morbex.convert(d, morbex.Form.ECASH), LEGACY.encode(), ECASH),
        (lambda d: morbex.get_all_formats(d)["ecashaddr"], LEGACY.encode(), ECASH),
        (lambda d: morbex.get_all_formats_many([d])[0]["ecashaddr"], LEGACY.encode(), ECASH),
        (lambda d: morbex.encode_with_prefix(d, 0, HASH), b"etoken", "etoken:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsuqyucj5w"),
    ],
)
def test_bytes_like_arguments(wrap, call, data, want):
    assert call(wrap(data)) == want


# Nothing but bytes is taken for bytes: an int is not that many zero bytes
# (the address of the all-zero hash, which nobody can spend from), nor a
# list of ints, a str or an array of wider items the bytes of a hash.
NOT_BYTES = [20, [0] * 20, "00" * 20, None, array.array("I", [0] * 5), memoryview(array.array("I", [0] * 5))]
NOT_TEXTS = [20, None, 1.5, ["ecash:"], array.array("b", b"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu")]


@pytest.mark.parametrize("value", NOT_BYTES)
@pytest.mark.parametrize(
    "call",
    [
        lambda v: morbex.encode(T.P2KH, v),
        lambda v: morbex.encode(T.P2SH, v, network=morbex.Network.TEST, form=morbex.Form.LEGACY),
        lambda v: morbex.encode_with_prefix("etoken", 0, v),
        lambda v: morbex.from_locking_bytecode(v),
    ],
)
def test_payloads_and_bytecode_are_bytes_like(call, value):
    with pytest.raises(TypeError):
        call(value)


@pytest.mark.parametrize("value", NOT_TEXTS)
@pytest.mark.parametrize(
    "call",
    [
        morbex.describe,
        morbex.is_valid,
        morbex.get_all_formats,
        morbex.diagnose,
        morbex.payload_hex,
        morbex.locking_bytecode,
        morbex.electrum_script_hash,
        morbex.decode_any_prefix,
        lambda v: morbex.convert(v, morbex.Form.ECASH),
        lambda v: morbex.encode_with_prefix(v, 0, HASH),
        lambda v: morbex.get_all_formats_many([LEGACY, v]),
    ],
)
def test_texts_are_str_or_bytes_like(call, value):
    with pytest.raises(TypeError):
        call(value)


# One text where an iterable of texts belongs would be read as its
# characters (or as ints): refused.
@pytest.mark.parametrize("texts", [ECASH, ECASH.encode(), bytearray(b"ab"), memoryview(b"ab"), "", b""])
def test_one_text_is_no_iterable_of_texts(texts):
    with pytest.raises(TypeError, match="get_all_formats_many takes an iterable of texts"):
        morbex.get_all_formats_many(texts)


@pytest.mark.parametrize("texts", [(LEGACY,), {LEGACY: 1}, iter([LEGACY]), (t for t in [LEGACY])])
def test_any_other_iterable_of_texts(texts):
    assert [r["ecashaddr"] for r in morbex.get_all_formats_many(texts)] == [ECASH]


# Numbers are ints (IntEnums among them). A str or a float is a TypeError;
# an int beyond a C int, which ctypes would cut to its low bits (2**32 to
# type 0), is the library's INVALID_ARGUMENT.
@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: morbex.convert(LEGACY, "0"), TypeError),
        (lambda: morbex.convert(LEGACY, 0.0), TypeError),
        (lambda: morbex.encode("0", HASH), TypeError),
        (lambda: morbex.encode(T.P2KH, HASH, network=None), TypeError),
        (lambda: morbex.from_locking_bytecode(BYTECODE, form="ECASH"), TypeError),
        (lambda: morbex.error_text("10"), TypeError),
        (lambda: morbex.encode_with_prefix("etoken", 2**32, HASH), morbex.ErrorCode.INVALID_ARGUMENT),
        (lambda: morbex.encode(2**32 + 1, HASH), morbex.ErrorCode.INVALID_ARGUMENT),
        (lambda: morbex.convert(LEGACY, -(2**31) - 1), morbex.ErrorCode.INVALID_ARGUMENT),
        (lambda: morbex.from_locking_bytecode(BYTECODE, network=2**64), morbex.ErrorCode.INVALID_ARGUMENT),
    ],
)
def test_numbers_are_ints(call, error):
    if isinstance(error, morbex.ErrorCode):
        with pytest.raises(morbex.Error) as raised:
            call()
        assert (raised.value.code, str(raised.value)) == (error, morbex.error_text(error))
    else:
        with pytest.raises(error):
            call()


# A lone surrogate that is no escape of sys.argv is in no UTF-8 text: the
# library reads its three bytes as invalid ones, as it reads b"\xed\xa0\x80",
# and each call answers as for any other text that is not UTF-8.
SURROGATE_TEXTS = ["\ud800", "\udbff\udfff", LEGACY[:11] + "\ud800" + LEGACY[12:], "ecash:\udfff", "\udc7f"]


@pytest.mark.parametrize("text", SURROGATE_TEXTS)
def test_a_lone_surrogate_is_an_invalid_text(text):
    data = text.encode("utf-8", "surrogatepass")
    assert not morbex.is_valid(text)
    for call in (morbex.describe, morbex.get_all_formats, morbex.payload_hex, morbex.decode_any_prefix):
        with pytest.raises(morbex.Error) as raised:
            call(text)
        with pytest.raises(morbex.Error) as from_bytes:
            call(data)
        assert (raised.value.code, str(raised.value)) == (from_bytes.value.code, str(from_bytes.value))
    [got] = morbex.get_all_formats_many([text])
    assert isinstance(got, morbex.Error) and got.code == morbex.ErrorCode.UNABLE_TO_DECODE_ADDRESS
    got = morbex.diagnose(text)
    assert got.reason is not None and got.form == morbex.diagnose(data).form


def test_a_diagnosis_indexes_the_lone_surrogate_as_one_character():
    text = LEGACY[:11] + "\ud800" + LEGACY[12:]
    assert morbex.diagnose(text).positions == (11,)
    assert morbex.diagnose(text.encode("utf-8", "surrogatepass")).positions == (11,)
    # after a character of two bytes, as the last of the data
    assert morbex.diagnose("B\u0130TCOINCASH:QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVY22GDX6\ud800").positions == (53,)


# The escapes of sys.argv stay the bytes they stand for, beside the others.
def test_escapes_and_lone_surrogates_together():
    got = morbex.get_all_formats_many(["\udcff", "\ud800", b"\xff", LEGACY, "\u00e9"])
    assert [r.code if isinstance(r, morbex.Error) else r["legacy"] for r in got] == [
        morbex.ErrorCode.UNABLE_TO_DECODE_ADDRESS
    ] * 3 + [LEGACY, morbex.ErrorCode.UNABLE_TO_DECODE_ADDRESS]
