"""python3 -m morbex: the report of many addresses as JSON Lines.

    python3 -m morbex [--] [TEXT...]
    python3 -m morbex < addresses.txt > report.jsonl

Writes one line of JSON to standard output for each TEXT or, when there is
none, for each line of standard input (without its newline, exactly as
it is: no trimming), in order: the text and the report's five members,
or the text, the error message and the error code (morbex.json_lines says
how). Exit status 0 whatever texts are refused; 1 when the output cannot
be written; 2 for an option, which none is but -h and --help.
"""
import os
import sys
from typing import BinaryIO, Iterator, List

from ._jsonlines import _batches

USAGE = "usage: python3 -m morbex [--] [TEXT...]   (no TEXT: one a line from standard input)\n"


def _input_lines(stream: BinaryIO) -> Iterator[bytes]:
    for line in stream:
        yield line[:-1] if line.endswith(b"\n") else line


def main(argv: List[bytes], stdin: BinaryIO, stdout: BinaryIO, stderr) -> int:
    if argv and argv[0] in (b"-h", b"--help"):
        stdout.write(USAGE.encode())
        return 0
    if argv and argv[0] == b"--":
        argv = argv[1:]
    elif argv and argv[0].startswith(b"-") and argv[0] != b"-":
        stderr.write(f"python3 -m morbex: no option {os.fsdecode(argv[0])!r}\n{USAGE}")
        return 2
    texts = argv if argv else _input_lines(stdin)
    try:
        for lines in _batches(texts):
            stdout.write("".join(lines).encode())
        stdout.flush()
    except OSError as error:
        # A closed pipe or a full disk. What could not be written must not
        # be written again when Python flushes at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), stdout.fileno())
        stderr.write(f"unable to write report: {error.strerror}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main([os.fsencode(arg) for arg in sys.argv[1:]], sys.stdin.buffer, sys.stdout.buffer, sys.stderr))
