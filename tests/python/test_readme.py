"""The Python examples of README.md (its pycon blocks) print what they
show, run as doctests against the package and library under test; the
package's own documentation can be printed."""
import doctest
import pydoc
import re
from pathlib import Path

import pytest

import morbex

README = Path(__file__).resolve().parents[2] / "README.md"
BLOCKS = [
    (README.read_text()[: match.start()].count("\n") + 1, match.group(1))
    for match in re.finditer(r"^```pycon\n(.*?)^```$", README.read_text(), re.M | re.S)
]


def test_the_readme_has_python_examples():
    assert len(BLOCKS) >= 3


@pytest.mark.parametrize("line, block", BLOCKS, ids=[f"README.md:{line}" for line, _ in BLOCKS])
def test_readme_example(line, block):
    test = doctest.DocTestParser().get_doctest(block, {"morbex": morbex}, "README.md", str(README), line)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    output = []
    runner.run(test, out=output.append)
    assert runner.summarize(verbose=False).failed == 0, "".join(output)


# help(morbex) writes every docstring: a lone surrogate in one (an escape
# written unescaped) could not be written to a UTF-8 terminal.
@pytest.mark.parametrize("module", ["morbex", "morbex._jsonlines", "morbex.__main__"])
def test_the_package_documentation_is_utf8(module):
    pydoc.render_doc(pydoc.locate(module), renderer=pydoc.plaintext).encode("utf-8")
