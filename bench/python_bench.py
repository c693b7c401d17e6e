#!/usr/bin/python3
"""The Python package's cost per address against the C batch call's, in one
run: get_all_formats_many on all addresses (goal: at most 2 times the C
call's cost per address) and get_all_formats on one address at a time
(goal: at most 10 times). The C side times both batch calls, the records
of morbex_get_all_formats_many and the packed texts of
morbex_get_all_formats_joined (which the package uses); the goals are
measured against the faster of the two.

    bench/python_bench.py BUILD [COUNT [ROUNDS]]

BUILD is a build folder configured with -DMORBEX_BENCH=ON: the addresses
come from BUILD/bench/morbex-genaddrs (COUNT, default 20000, of mixed
forms), the C timing from BUILD/bench/morbex-python-batch, and the package
(python/morbex of this tree) loads BUILD's shared library. The rounds
(default 15) take turns, C then Python, so that a busy machine slows both
alike; the goals use the medians, and the ranges (lowest to highest round)
are shown beside them. Exits 1 when a goal fails.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

GOALS = {"get_all_formats_many": 2.0, "get_all_formats": 10.0}
REPEAT = 5


def main(argv):
    if not 2 <= len(argv) <= 4:
        sys.stderr.write(__doc__)
        return 2
    build = Path(argv[1]).resolve()
    count = int(argv[2]) if len(argv) > 2 else 20000
    rounds = int(argv[3]) if len(argv) > 3 else 15
    # The link to this build's library: a build folder may also hold those of earlier versions.
    os.environ["MORBEX_LIBRARY"] = str((build / "src" / "libmorbex.so").resolve())
    sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
    import morbex

    lines = subprocess.run(
        [build / "bench/morbex-genaddrs", str(count)], capture_output=True, check=True
    ).stdout
    texts = lines.decode().splitlines()
    with tempfile.NamedTemporaryFile() as file:
        file.write(lines)
        file.flush()
        times = {"C batch, records": [], "C batch, joined": [], "get_all_formats_many": [], "get_all_formats": []}
        for _ in range(rounds):
            # The best of REPEAT calls in one process, as the Python side
            # takes the best of its own REPEAT.
            c = subprocess.run(
                [build / "bench/morbex-python-batch", file.name, str(REPEAT)],
                capture_output=True, check=True, text=True,
            ).stdout.splitlines()
            records, joined = zip(*(map(float, line.split()) for line in c))
            times["C batch, records"].append(min(records))
            times["C batch, joined"].append(min(joined))
            times["get_all_formats_many"].append(best(lambda: morbex.get_all_formats_many(texts), count))
            one = morbex.get_all_formats
            times["get_all_formats"].append(best(lambda: [one(text) for text in texts], count))
    medians = {name: statistics.median(values) for name, values in times.items()}
    c = min(medians["C batch, records"], medians["C batch, joined"])
    print(f"{count} addresses, {rounds} rounds, ns per address: median (range) (library {morbex.version()}):")
    failed = False
    for name, value in medians.items():
        line = f"  {name:22} {value:7.0f} ({min(times[name]):.0f}-{max(times[name]):.0f})"
        if name in GOALS:
            ratio = value / c
            ok = ratio <= GOALS[name]
            failed |= not ok
            line += f"  {ratio:5.2f}x the faster C batch call (goal <= {GOALS[name]:g}x) {'ok' if ok else 'FAILED'}"
        print(line)
    # The ratio of each round alone, against the faster C call of the same round.
    for name in GOALS:
        ratios = [p / min(r, j) for p, r, j in zip(times[name], times["C batch, records"], times["C batch, joined"])]
        print(f"  {name} per round: {min(ratios):.2f}x-{max(ratios):.2f}x")
    return 1 if failed else 0


def best(call, count):
    """The least time per address of REPEAT calls. Each call's results are
    freed after the clock stops: the caller keeps them, as the C side
    keeps its buffers."""
    times = []
    for _ in range(REPEAT):
        start = time.perf_counter_ns()
        results = call()
        times.append((time.perf_counter_ns() - start) / count)
        del results
    return min(times)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
