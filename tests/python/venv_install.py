"""Installs the morbex package into a new virtual environment, offline, as
the README says, and imports it there.

    venv_install.py SOURCE_DIR LIBRARY

Copies SOURCE_DIR's python/ and CMakeLists.txt (where the version comes
from) into a temporary folder, so that the build writes nothing into the
tree; makes a venv that sees Debian's setuptools and wheel
(--system-site-packages); runs `pip install --no-build-isolation` on the
copy; then, without PYTHONPATH, imports morbex from the venv with the
library LIBRARY found through MORBEX_LIBRARY and by its soname, and runs
python -m morbex there. Exits 0 when all of that holds.
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# What the venv's Python checks: the package is the venv's, its version the
# project's (the library's), and a call goes through the library.
CHECK = """
import importlib.metadata, pathlib, sys
import morbex
venv = pathlib.Path(sys.prefix).resolve()
here = pathlib.Path(morbex.__file__).resolve()
assert venv in here.parents, f"morbex from {here}, not from the venv {venv}"
assert (here.parent / "py.typed").is_file(), "no py.typed"
assert importlib.metadata.version("morbex") == morbex.version(), importlib.metadata.version("morbex")
print(morbex.convert("16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", morbex.Form.ECASH))
"""
WANT = "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se\n"


def run(command, **kwargs):
    shown = ["CHECK" if "\n" in str(part) else str(part) for part in command]
    print("+", " ".join(shown), flush=True)
    return subprocess.run(command, check=True, **kwargs)


def main(source: Path, library: Path) -> int:
    with tempfile.TemporaryDirectory(prefix="morbex-venv.") as scratch:
        tree = Path(scratch) / "src"
        shutil.copytree(
            source / "python", tree / "python", ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__")
        )
        shutil.copy2(source / "CMakeLists.txt", tree)
        venv = Path(scratch) / "v"
        # No network (PyPI may not be reachable), and no package from the tree.
        env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "MORBEX_LIBRARY", "LD_LIBRARY_PATH")}
        env.update(PIP_NO_INDEX="1", PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1", PYTHONDONTWRITEBYTECODE="1")
        run([sys.executable, "-m", "venv", "--system-site-packages", venv], env=env, cwd=scratch)
        run([venv / "bin/pip", "install", "-q", "--no-build-isolation", "./src/python"], env=env, cwd=scratch)
        ways = {
            "MORBEX_LIBRARY": dict(env, MORBEX_LIBRARY=str(library)),
            "the soname": dict(env, LD_LIBRARY_PATH=str(library.parent)),
        }
        for way, way_env in ways.items():
            got = run([venv / "bin/python", "-c", CHECK], env=way_env, cwd=scratch, stdout=subprocess.PIPE, text=True)
            if got.stdout != WANT:
                print(f"venv_install: with {way}: printed {got.stdout!r}, not {WANT!r}", file=sys.stderr)
                return 1
            print(f"imported from the venv, the library through {way}")
        # The JSON Lines of python -m morbex, from the venv's package.
        got = run([venv / "bin/python", "-m", "morbex", "hello"], env=ways["MORBEX_LIBRARY"], cwd=scratch,
                  stdout=subprocess.PIPE, text=True)
        want = '{"text":"hello","error":"unable to decode address","code":1}\n'
        if got.stdout != want:
            print(f"venv_install: python -m morbex printed {got.stdout!r}, not {want!r}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: venv_install.py SOURCE_DIR LIBRARY")
    sys.exit(main(Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()))
