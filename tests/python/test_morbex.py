"""The morbex package against the morbex command's report and the library's
known answers."""
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import morbex
from conftest import run_command
from morbex._library import MAX_TEXT_LENGTH

SOURCE = Path(__file__).resolve().parents[2]

# Texts the command converts: every prefix kind and case, no prefix, the
# legacy and Copay forms, a 32-byte hash.
ACCEPTED = [
    b"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se",
    b"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu",
    b"qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw",
    b"ECTEST:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EYH6KRZZK3",
    b"bchreg:qr7fzmep8g7h7ymfxy74lgc0v950j3r295m39d8z59",
    b"bchtest:pvch8mmxy0rtfrlarg7ucrxxfzds5pamg73h7370aa87d80gyhqxq7fqng6m6",
    b"H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w",
]
# Texts it refuses, each for another reason.
REFUSED = [
    b"",
    b"hello",
    b"\xff",  # no UTF-8
    b"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4sE",  # mixed case
    b"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4sf",  # checksum
    b"1Wh4bh",  # empty payload: "invalid address size"
    b"LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd",  # version byte 48
    b"bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe",  # token-aware
]
MEMBER_FORMS = {
    "ecashaddr": morbex.Form.ECASH,
    "bitcoincashaddr": morbex.Form.BITCOINCASH,
    "legacy": morbex.Form.LEGACY,
    "copay": morbex.Form.COPAY,
    "hash": morbex.Form.HASH,
}


@pytest.fixture(scope="module")
def report(command):
    return run_command(command, ACCEPTED + REFUSED)


@pytest.mark.parametrize("text", ACCEPTED)
def test_get_all_formats_is_the_report(report, text):
    formats = morbex.get_all_formats(text)
    assert list(formats.items()) == list(report[0][text].items())  # the order too
    assert morbex.get_all_formats(text.decode()) == formats
    assert morbex.is_valid(text)


def test_get_all_formats_many_is_the_report(report):
    texts = ACCEPTED + REFUSED
    got = morbex.get_all_formats_many(text.decode("utf-8", "surrogateescape") if i % 2 else text for i, text in enumerate(texts))
    want = [report[0].get(text) or ("error", report[1][text]) for text in texts]
    assert [("error", str(r)) if isinstance(r, morbex.Error) else r for r in got] == want
    assert morbex.get_all_formats_many([]) == []


# The batch goes in slices of a fixed number of texts: results that cross
# a slice's end, the failures among them, land where their texts are.
@pytest.mark.parametrize("count", [1023, 1024, 1025, 2500])
def test_get_all_formats_many_across_slices(report, count):
    texts = [(ACCEPTED + REFUSED)[i * 7 % len(ACCEPTED + REFUSED)] for i in range(count)]
    got = morbex.get_all_formats_many(texts)
    want = [report[0].get(text) or ("error", report[1][text]) for text in texts]
    assert [("error", str(r)) if isinstance(r, morbex.Error) else r for r in got] == want


@pytest.mark.parametrize("text", REFUSED)
def test_get_all_formats_refuses_as_the_command(report, text):
    with pytest.raises(morbex.Error) as error:
        morbex.get_all_formats(text)
    assert str(error.value) == report[1][text]
    assert isinstance(error.value.code, morbex.ErrorCode)
    assert not morbex.is_valid(text)


@pytest.mark.parametrize("text", ACCEPTED)
@pytest.mark.parametrize("member", MEMBER_FORMS)
def test_convert_gives_each_member_of_the_report(report, text, member):
    assert morbex.convert(text, MEMBER_FORMS[member]) == report[0][text][member]


# A str is read as its UTF-8 bytes, and the surrogate escapes with which
# sys.argv carries other bytes as the bytes they stand for.
@pytest.mark.parametrize(
    "text, data",
    [
        ("ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", b"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se"),
        ("\N{LATIN SMALL LETTER E WITH ACUTE}", "\N{LATIN SMALL LETTER E WITH ACUTE}".encode()),
        (os.fsdecode(b"\xff"), b"\xff"),
    ],
)
def test_str_is_read_as_its_bytes(text, data):
    def outcome(text):
        try:
            return morbex.describe(text)
        except morbex.Error as error:
            return error.code, str(error)

    assert morbex.is_valid(text) == morbex.is_valid(data)
    assert outcome(text) == outcome(data)


@pytest.mark.parametrize(
    "text, form, want",
    [
        ("16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", morbex.Form.ECASH_TOKENS, "ecash:zqqsyqcyq5rqwzqfpg9scrgwpugpzysnzs457qqn02"),
        ("bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe", morbex.Form.ECASH, "ecash:qr6m7j9njldwwzlg9v7v53unlr4jkmx6eyx54vzvwa"),
        ("bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe", morbex.Form.BITCOINCASH_TOKENS, "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe"),
    ],
)
def test_convert_to_token_aware_forms(text, form, want):
    assert morbex.convert(text, form) == want


@pytest.mark.parametrize(
    "text, want",
    [
        (
            "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe",
            morbex.Description(
                form=morbex.TextForm.CASHADDR,
                prefix="bitcoincash",
                currency=morbex.Currency.BITCOINCASH,
                upper_case=False,
                network=morbex.Network.MAIN,
                type=morbex.AddressType.TOKEN_P2KH,
                payload=bytes.fromhex("f5bf48b397dae70be82b3cca4793f8eb2b6cdac9"),
            ),
        ),
        (
            "ECTEST:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EYH6KRZZK3",
            morbex.Description(
                form=morbex.TextForm.CASHADDR,
                prefix="ECTEST",
                currency=morbex.Currency.ECASH,
                upper_case=True,
                network=morbex.Network.TEST,
                type=morbex.AddressType.P2SH,
                payload=bytes.fromhex("f5bf48b397dae70be82b3cca4793f8eb2b6cdac9"),
            ),
        ),
        (
            "qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw",
            morbex.Description(
                form=morbex.TextForm.CASHADDR,
                prefix=None,
                currency=morbex.Currency.BITCOINCASH,
                upper_case=False,
                network=morbex.Network.MAIN,
                type=morbex.AddressType.P2KH,
                payload=bytes(range(1, 21)),
            ),
        ),
        (
            "H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w",
            morbex.Description(
                form=morbex.TextForm.COPAY,
                prefix=None,
                currency=None,
                upper_case=False,
                network=morbex.Network.MAIN,
                type=morbex.AddressType.P2SH,
                payload=bytes(range(1, 21)),
            ),
        ),
    ],
)
def test_describe(text, want):
    assert morbex.describe(text) == want


P2PKH = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa"
P2SH32 = "bchtest:pvch8mmxy0rtfrlarg7ucrxxfzds5pamg73h7370aa87d80gyhqxq7fqng6m6"


@pytest.mark.parametrize(
    "text, payload, bytecode, script_hash",
    [
        (
            P2PKH,
            "62e907b15cbf27d5425399ebf6f0fb50ebb88f18",
            "76a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1888ac",
            "8b01df4e368ea28f8dc0423bcf7a4923e3a12d307c875e47a0cfbf90b5c39161",
        ),
        (
            P2SH32,
            "3173ef6623c6b48ffd1a3dcc0cc6489b0a07bb47a37f47cfef4fe69de825c060",
            "aa203173ef6623c6b48ffd1a3dcc0cc6489b0a07bb47a37f47cfef4fe69de825c06087",
            None,
        ),
    ],
)
def test_scripts(text, payload, bytecode, script_hash):
    assert morbex.payload_hex(text) == payload
    assert morbex.locking_bytecode(text) == bytes.fromhex(bytecode)
    if script_hash is not None:
        assert morbex.electrum_script_hash(text) == script_hash
    assert len(morbex.electrum_script_hash(text)) == 64


# from_locking_bytecode gives back the address, on the network and in the
# form asked for.
@pytest.mark.parametrize(
    "text, network, form",
    [
        (P2PKH, morbex.Network.MAIN, morbex.Form.LEGACY),
        (P2PKH, morbex.Network.MAIN, morbex.Form.ECASH),
        (P2SH32, morbex.Network.TEST, morbex.Form.BITCOINCASH),
        ("bchreg:qr7fzmep8g7h7ymfxy74lgc0v950j3r295m39d8z59", morbex.Network.REGTEST, morbex.Form.BITCOINCASH),
    ],
)
def test_from_locking_bytecode_inverts_locking_bytecode(text, network, form):
    data = morbex.locking_bytecode(text)
    assert morbex.from_locking_bytecode(data, network=network, form=form) == morbex.convert(text, form)


# Each call raises morbex.Error with the code and the library's message.
@pytest.mark.parametrize(
    "call, code, message",
    [
        (lambda: morbex.describe("hello"), morbex.ErrorCode.UNABLE_TO_DECODE_ADDRESS, "unable to decode address"),
        (lambda: morbex.convert("1Wh4bh", morbex.Form.ECASH), morbex.ErrorCode.INVALID_ADDRESS_SIZE, "invalid address size"),
        (lambda: morbex.convert(P2PKH, 7), morbex.ErrorCode.INVALID_ARGUMENT, "invalid argument"),
        (lambda: morbex.payload_hex(b"\xff"), morbex.ErrorCode.UNABLE_TO_DECODE_ADDRESS, "unable to decode address"),
        (lambda: morbex.locking_bytecode("1Wh4bh"), morbex.ErrorCode.NO_LOCKING_BYTECODE, "no standard locking bytecode for this address"),
        (lambda: morbex.electrum_script_hash(""), morbex.ErrorCode.UNABLE_TO_DECODE_ADDRESS, "unable to decode address"),
        (lambda: morbex.from_locking_bytecode(b"\x6a"), morbex.ErrorCode.UNSUPPORTED_LOCKING_BYTECODE, "unsupported locking bytecode"),
        (lambda: morbex.from_locking_bytecode(b"", network=3), morbex.ErrorCode.INVALID_ARGUMENT, "invalid argument"),
        (lambda: morbex.describe("LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd"), morbex.ErrorCode.UNKNOWN_ADDRESS_TYPE, "unknown address type: 48"),
        (lambda: morbex.encode(morbex.AddressType.TOKEN_P2KH, bytes(20)), morbex.ErrorCode.INVALID_ADDRESS_TYPE, "invalid address type"),
        (lambda: morbex.encode(morbex.AddressType.P2KH, bytes(21)), morbex.ErrorCode.INVALID_ADDRESS_SIZE, "invalid address size"),
        (lambda: morbex.encode_with_prefix("e-token", 0, bytes(20)), morbex.ErrorCode.INVALID_PREFIX, "invalid prefix"),
        (lambda: morbex.decode_any_prefix("qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw"), morbex.ErrorCode.NO_VIABLE_PREFIX, "no viable prefix found in address"),
        (lambda: morbex.decode_any_prefix("etoken:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsuqyucj5q"), morbex.ErrorCode.CHECKSUM_FAILED, "checksum verification failed"),
        (lambda: morbex.describe(b"z" * (MAX_TEXT_LENGTH + 1)), morbex.ErrorCode.TEXT_TOO_LONG, "text too long"),
        (lambda: morbex.get_all_formats(b"z" * (MAX_TEXT_LENGTH + 1)), morbex.ErrorCode.TEXT_TOO_LONG, "text too long"),
    ],
)
def test_errors(call, code, message):
    with pytest.raises(morbex.Error) as error:
        call()
    assert (error.value.code, str(error.value)) == (code, message)


# encode gives the text that convert writes for the same address.
@pytest.mark.parametrize(
    "text, type, network",
    [
        (P2PKH, morbex.AddressType.P2KH, morbex.Network.MAIN),
        (P2SH32, morbex.AddressType.P2SH, morbex.Network.TEST),
        ("bchreg:qr7fzmep8g7h7ymfxy74lgc0v950j3r295m39d8z59", morbex.AddressType.P2KH, morbex.Network.REGTEST),
    ],
)
@pytest.mark.parametrize("form", list(morbex.Form))
def test_encode_is_convert(text, type, network, form):
    payload = bytes.fromhex(morbex.payload_hex(text))
    assert morbex.encode(type, payload, network=network, form=form) == morbex.convert(text, form)


@pytest.mark.parametrize(
    "prefix, type, payload, text",
    [
        ("etoken", 0, bytes(range(1, 21)), "etoken:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsuqyucj5w"),
        ("simpleledger", 1, bytes(range(1, 21)), "simpleledger:pqqsyqcyq5rqwzqfpg9scrgwpugpzysnzssd0p8vnd"),
        ("ecash", 0, bytes(range(1, 21)), "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se"),
        (
            "p2p0",
            31,
            bytes(range(64)),
            "p2p0:luqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7gppyg3jgffxyu5zj23t9skjutesxyerxdp4xcmnswf68v7r603lrshj85kx",
        ),
    ],
)
def test_any_prefix(prefix, type, payload, text):
    assert morbex.encode_with_prefix(prefix, type, payload) == text
    assert morbex.decode_any_prefix(text) == morbex.CashAddr(prefix, type, payload)
    assert morbex.decode_any_prefix(text.upper()) == morbex.CashAddr(prefix, type, payload)


def test_version_is_the_projects():
    assert re.fullmatch(r"\d+\.\d+\.\d+", morbex.version())
    header = _header()
    if header is not None and (header.parent / "version.h").is_file():
        assert f'"{morbex.version()}"' in (header.parent / "version.h").read_text()


@pytest.mark.parametrize("text", [None, 12, ["ecash:"]])
def test_a_text_is_str_or_bytes(text):
    with pytest.raises(TypeError):
        morbex.is_valid(text)


# --- The constants are the C header's ---------------------------------------

def _header() -> Path:
    for path in (os.environ.get("MORBEX_HEADER"), SOURCE / "src/morbex/capi/morbex.h", "/usr/include/morbex/morbex.h"):
        if path and Path(path).is_file():
            return Path(path)
    return None


HEADER_GROUPS = {
    "MORBEX_ERROR_": morbex.ErrorCode,
    "MORBEX_FORM_": morbex.Form,
    "MORBEX_NETWORK_": morbex.Network,
    "MORBEX_TEXT_": morbex.TextForm,
    "MORBEX_CURRENCY_": morbex.Currency,
    "MORBEX_TYPE_": morbex.AddressType,
    "MORBEX_DIAGNOSED_": morbex.DiagnosedForm,
}
# Macros that are no enumerator: the success code, the currency of a legacy
# text (None in Python) and the buffer sizes.
SIZES = (
    "TEXT_SIZE", "NAME_SIZE", "PREFIX_SIZE", "PAYLOAD_SIZE", "BYTECODE_SIZE",
    "MAX_POSITIONS", "DETAIL_SIZE", "PAYLOAD_HEX_SIZE", "MAX_TEXT_LENGTH", "MAX_ADDRESS_TEXT_LENGTH",
)
HEADER_OTHERS = {"MORBEX_OK", "MORBEX_CURRENCY_NONE"} | {"MORBEX_" + name for name in SIZES}


def _macros():
    header = _header()
    if header is None:
        return {}
    found = re.findall(r"^#define (MORBEX_[A-Z0-9_]+) +(\d+)\b", header.read_text(), re.M)
    return {name: int(value) for name, value in found}


@pytest.mark.skipif(_header() is None, reason="no morbex.h: set MORBEX_HEADER")
@pytest.mark.parametrize("prefix, enum", HEADER_GROUPS.items())
def test_enums_are_the_headers(prefix, enum):
    macros = _macros()
    want = {name[len(prefix):]: value for name, value in macros.items() if name.startswith(prefix) and name not in HEADER_OTHERS}
    assert {member.name: int(member) for member in enum} == want


@pytest.mark.skipif(_header() is None, reason="no morbex.h: set MORBEX_HEADER")
def test_sizes_are_the_headers():
    from morbex import _library

    macros = _macros()
    assert {name: macros["MORBEX_" + name] for name in SIZES} == {name: getattr(_library, name) for name in SIZES}


# --- The names are the library's tables ------------------------------------

def _table(count, name, first=1):
    return {name(i).decode(): i for i in range(first, count() + first)}


def test_error_codes_are_the_librarys():
    c = morbex._c
    assert {member.name: int(member) for member in morbex.ErrorCode} == _table(c.morbex_error_count, c.morbex_error_name)


def test_currencies_are_the_librarys():
    c = morbex._c
    assert {member.name: int(member) for member in morbex.Currency} == _table(c.morbex_currency_count, c.morbex_currency_name)


def test_report_keys_are_the_librarys():
    c = morbex._c
    keys = [c.morbex_report_member_key(i).decode() for i in range(c.morbex_report_member_count())]
    assert list(morbex.get_all_formats("16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu")) == keys
    assert list(morbex.get_all_formats_many(["16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu"])[0]) == keys
    # Each member's form is the one convert writes.
    forms = morbex.get_all_formats("16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu")
    for i, key in enumerate(keys):
        form = morbex.Form(c.morbex_report_member_form(i))
        assert morbex.convert("16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", form) == forms[key]


def test_prefixes_are_the_librarys():
    c = morbex._c
    for currency in morbex.Currency:
        for network in morbex.Network:
            prefix = c.morbex_currency_prefix(int(currency), int(network)).decode()
            d = morbex.describe(morbex.encode_with_prefix(prefix, morbex.AddressType.P2KH, bytes(20)))
            assert (d.prefix, d.currency, d.network) == (prefix, currency, network)


@pytest.mark.skipif("MORBEX_SONAME" not in os.environ, reason="the build gives MORBEX_SONAME")
def test_soname_is_the_builds():
    from morbex import _library

    assert _library.SONAME == os.environ["MORBEX_SONAME"]


# --- Loading the library -----------------------------------------------------

@pytest.mark.parametrize("library", ["/nonexistent/libmorbex.so", "libc.so.6"])
def test_a_missing_library_is_one_import_error(library):
    package = Path(morbex.__file__).parent.parent
    env = dict(os.environ, MORBEX_LIBRARY=library, PYTHONPATH=str(package))
    result = subprocess.run([sys.executable, "-c", "import morbex"], env=env, capture_output=True, text=True)
    assert result.returncode == 1
    last = result.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: morbex: ")
    assert "MORBEX_LIBRARY" in last and morbex._library.LIBRARY_PACKAGE in last
    assert "OSError" not in result.stderr and "AttributeError" not in result.stderr


@pytest.mark.skipif("MORBEX_OTHER_ABI_LIBRARY" not in os.environ, reason="the build gives it")
def test_another_abi_version_is_one_import_error():
    package = Path(morbex.__file__).parent.parent
    env = dict(os.environ, MORBEX_LIBRARY=os.environ["MORBEX_OTHER_ABI_LIBRARY"], PYTHONPATH=str(package))
    result = subprocess.run([sys.executable, "-c", "import morbex"], env=env, capture_output=True, text=True)
    assert result.returncode == 1
    last = result.stderr.strip().splitlines()[-1]
    abi = morbex._library.ABI_VERSION
    assert last.startswith("ImportError: morbex: ")
    assert f"has ABI version {abi + 1}, this package is for ABI version {abi}" in last


# --- Texts at the edges ------------------------------------------------------

def test_prefix_lowered_to_fewer_bytes_is_kept_as_written():
    d = morbex.describe("B\u0130TCOINCASH:QQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSNZSXKJW8A3X")
    assert d.prefix == "B\u0130TCOINCASH" and d.upper_case and d.currency == morbex.Currency.BITCOINCASH


def test_payload_hex_of_a_long_legacy_payload():
    text = (
        "1FsEYVPXEXfQJi1NgrqW3m6stiQHXhz41mnXJP8pMxeiXmR3EYgMveHpHiMzAG1bePnmvNK4NXp6SfpZZcFvtp5Eck"
        "U8V7VhssVoRH1jZF2zNhtUADz3wJDgnPEN8YRbe5gWEpgq5H5a3T"
    )
    assert morbex.payload_hex(text) == bytes(range(1, 101)).hex()


def test_is_valid_beyond_the_bound():
    assert not morbex.is_valid(b"q" * (MAX_TEXT_LENGTH + 1))
