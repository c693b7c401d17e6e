"""The command's report as JSON Lines: one object a text, written as soon as
its batch is converted, so that millions of addresses need neither one
object in memory nor a merge of reports (jq -s) afterwards."""
from __future__ import annotations

import itertools
import json.encoder
from typing import Iterable, Iterator, List

from . import Error, Text, _decode, get_all_formats_many

# The texts converted in one call of the batch function: enough that the
# call's cost is nothing beside theirs, few enough that the first lines of
# a slow stream come out soon.
BATCH = 8192

_string = json.encoder.encode_basestring  # as json.dumps with ensure_ascii=False
_ascii_string = json.encoder.encode_basestring_ascii


def _text_value(text: Text) -> str:
    """text as a JSON string. A str that UTF-8 cannot hold (the escape of a
    byte that is not UTF-8, or another lone surrogate) is written with
    ASCII escapes ("\\udcff" for the byte 0xff, as json.loads gives it back
    to os.fsencode), so that every line is UTF-8."""
    if type(text) is bytes and text.isascii():
        return _string(text.decode("ascii"))
    if not isinstance(text, str):
        text = _decode(bytes(text))
    if not text.isascii():
        try:
            text.encode("utf-8")
        except UnicodeEncodeError:
            return _ascii_string(text)
    return _string(text)


def _batch(texts: List[Text]) -> List[str]:
    """The lines of texts, converted in one call."""
    lines = []
    template = None
    for text, result in zip(texts, get_all_formats_many(texts)):
        if isinstance(result, Error):
            lines.append('{"text":%s,"error":%s,"code":%d}\n' % (_text_value(text), _string(result.message), result.code))
            continue
        if template is None:
            # The report's members in its order. Their values are address
            # texts and hexadecimal digits (ASCII letters, digits and ":"),
            # which JSON writes as they are.
            template = '{"text":%s,' + ",".join('"%s":"%%s"' % key for key in result) + "}\n"
        lines.append(template % (_text_value(text), *result.values()))
    return lines


def _batches(texts: Iterable[Text]) -> Iterator[List[str]]:
    if isinstance(texts, (str, bytes, bytearray, memoryview)):
        get_all_formats_many(texts)  # raises its TypeError
    iterator = iter(texts)
    while True:
        batch = list(itertools.islice(iterator, BATCH))
        if not batch:
            return
        yield _batch(batch)


def json_lines(texts: Iterable[Text]) -> Iterator[str]:
    """One line of JSON for each of texts, in order, each ending with "\\n",
    converted in batches through get_all_formats_many. A text that is
    converted gives its text and the report's five members,

        {"text":"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu","ecashaddr":"ecash:...","bitcoincashaddr":"...","legacy":"...","copay":"...","hash":"0x..."}

    and one that is refused its text, the message and the error code:

        {"text":"hello","error":"unable to decode address","code":1}

    The lines are compact, as json.dumps(..., separators=(",", ":"),
    ensure_ascii=False) writes them; "text" is the text as given (bytes
    read as UTF-8, with a byte that is not UTF-8 as its surrogate escape).
    The line of the nth text is the nth line, so the results line up with
    their input whatever is refused. As get_all_formats_many, a str or a
    bytes-like object for texts raises TypeError."""
    for lines in _batches(texts):
        yield from lines
