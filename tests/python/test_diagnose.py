"""morbex.diagnose: the reason and positions of each kind of mistake, and
positions that index the text as it was given."""
import pytest

import morbex

F = morbex.DiagnosedForm
E = morbex.ErrorCode

# "bitcoincash:" is 12 characters: the data begins at index 12.
MISTAKES = [
    ("ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", F.CASHADDR, None, (), ""),
    ("qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw", F.CASHADDR_WITHOUT_PREFIX, None, (), ""),
    ("16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", F.BASE58CHECK, None, (), ""),
    # one substitution, two, and a transposition (which is two)
    ("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6q", F.CASHADDR, E.CHECKSUM_FAILED, (53,), ""),
    ("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q", F.CASHADDR, E.CHECKSUM_FAILED, (50, 53), ""),
    ("bitcoincash:qpm2qsznhks23z7629mmss64cwef74vcwvy22gdx6a", F.CASHADDR, E.CHECKSUM_FAILED, (33, 34), ""),
    # without a prefix two are never located: another prefix's valid data can be 4 away
    ("qpm2qsznhks23z7629mms6s4cwef74vcwva87rkau3", F.CASHADDR_WITHOUT_PREFIX, E.CHECKSUM_FAILED, (), ""),
    ("qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu3", F.CASHADDR_WITHOUT_PREFIX, E.CHECKSUM_FAILED, (41,), ""),
    ("bitcoincash:qpm2qsznhks23z7629mmS6s4cwef74vcwvy22gdx6a", F.CASHADDR, E.MIXED_CASE, (32,), "S"),
    ("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6b", F.CASHADDR, E.INVALID_BASE32, (53,), "b"),
    ("ecahs:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2", F.CASHADDR, E.INVALID_ADDRESS_NETWORK, (), "ecash"),
    ("bitcoincsh:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a", F.CASHADDR, E.INVALID_ADDRESS_NETWORK, (), "bitcoincash"),
    ("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6", F.CASHADDR, E.MISSING_CHARACTER, (52,), ""),
    ("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6aa", F.CASHADDR, E.EXTRA_CHARACTER, (53,), ""),
    # the mix-ups of prefixes, white space and invisible characters
    ("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2", F.CASHADDR, E.VALID_UNDER_OTHER_PREFIX, (), "ecash"),
    ("bitcoin:qpm2qsznhks23z7629mms6s4cwef74vcwvmyw0gh9n", F.CASHADDR, E.PREFIX_OF_NO_NETWORK, (), "bitcoin"),
    (" ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", F.CASHADDR, E.WHITE_SPACE, (0,), " "),
    ("\ufeffecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", F.CASHADDR, E.INVISIBLE_CHARACTER, (0,), "U+FEFF"),
    ("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vc", F.CASHADDR, E.INVALID_LENGTH, (), ""),
    ("qpm2qsznhks23z7629mms6s4cwef74vcwvqcw003ap", F.CASHADDR_WITHOUT_PREFIX, E.MISSING_PREFIX, (), "bchtest"),
    ("bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe", F.CASHADDR, E.INVALID_ADDRESS_TYPE, (), "2"),
    # the 0/O/I/l mistakes of Base58, the character named
    ("1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu", F.BASE58CHECK, E.INVALID_BASE58_CHARACTER, (31,), "0"),
    ("1BpEi6DfDAUFd7GtittLSdBeYJvcOaVggu", F.BASE58CHECK, E.INVALID_BASE58_CHARACTER, (28,), "O"),
    ("1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggI", F.BASE58CHECK, E.INVALID_BASE58_CHARACTER, (33,), "I"),
    ("1BpEi6DfDAUFd7GtittlSdBeYJvcoaVggu", F.BASE58CHECK, E.INVALID_BASE58_CHARACTER, (19,), "l"),
    ("1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggv", F.BASE58CHECK, E.CHECKSUM_FAILED, (), ""),
    ("LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", F.BASE58CHECK, E.UNKNOWN_ADDRESS_TYPE, (), "48"),
    ("1Wh4bh", F.BASE58CHECK, E.INVALID_ADDRESS_SIZE, (), "0"),
    ("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq", F.BECH32, E.OTHER_CHAIN_BECH32, (), "bc"),
    ("", F.UNKNOWN, E.EMPTY_ADDRESS, (), ""),
]


@pytest.mark.parametrize("text, form, reason, positions, detail", MISTAKES)
def test_each_mistake_has_its_reason_and_positions(text, form, reason, positions, detail):
    got = morbex.diagnose(text)
    assert got == morbex.Diagnosis(form, reason, positions, detail)
    assert isinstance(got.form, morbex.DiagnosedForm)
    assert (got.reason is None) == morbex.is_valid(text)
    assert morbex.diagnose(text.encode()) == got  # ASCII: bytes index alike


# Positions index the text as given: characters of a str, bytes of bytes.
# "\u0130" (capital I with dot) is two bytes in UTF-8; "\xe9" one byte that
# is not UTF-8; "\u200b" (zero-width space) three.
@pytest.mark.parametrize(
    "text, positions, detail",
    [
        ("B\u0130TCOINCASH:QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVY22GDX6a", (53,), "a"),
        (b"B\xc4\xb0TCOINCASH:QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVY22GDX6a", (54,), "a"),
        (b"bitcoincash:qpm2qsznhks23z\xe9629mms6s4cwef74vcwvy22gdx6a", (26,), "U+FFFD"),
        # a character that cannot be seen is named by its code point
        ("1BpEi6DfDAU\u200btittLSdBeYJvcoaVggu", (11,), "U+200B"),
        (b"1BpEi6DfDAU\x00tittLSdBeYJvcoaVggu", (11,), "U+0000"),
    ],
)
def test_positions_index_the_text_as_given(text, positions, detail):
    got = morbex.diagnose(text)
    assert (got.positions, got.detail) == (positions, detail)
    if not detail.startswith("U+"):  # the character at the position is the one named
        named = detail if isinstance(text, str) else detail.encode()
        assert [text[p : p + len(named)] for p in positions] == [named]


def test_the_reasons_have_their_texts():
    assert morbex.error_text(morbex.diagnose("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6").reason) == "address is missing a character"
    assert morbex.error_text(0) == "success"
    assert {morbex.error_text(code) for code in range(24, 34)}.isdisjoint({"unknown error"})


def test_a_diagnosis_is_frozen():
    got = morbex.diagnose("1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu")
    with pytest.raises(AttributeError):
        got.reason = None
    assert hash(got) == hash(morbex.diagnose(b"1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu"))


def test_the_docstring_examples_hold():
    import doctest

    finder = doctest.DocTestFinder()
    runner = doctest.DocTestRunner()
    for test in finder.find(morbex.diagnose, globs={"morbex": morbex}):
        runner.run(test)
    assert runner.summarize(verbose=False) == doctest.TestResults(failed=0, attempted=2)
