"""The version of the package: the project version of the source tree's
CMakeLists.txt, the one place that holds it, or, in a source distribution
made from the tree, the version that its PKG-INFO kept."""
import re
from pathlib import Path

from setuptools import setup

HERE = Path(__file__).resolve().parent


def project_version() -> str:
    cmake = HERE.parent / "CMakeLists.txt"
    if cmake.is_file():
        found = re.search(r"^project\(morbex VERSION ([0-9]+\.[0-9]+\.[0-9]+)\b", cmake.read_text(), re.M)
        if found:
            return found.group(1)
    pkg_info = HERE / "PKG-INFO"
    if pkg_info.is_file():
        found = re.search(r"^Version: (\S+)$", pkg_info.read_text(), re.M)
        if found:
            return found.group(1)
    raise SystemExit(f"morbex: no project version in {cmake} (build from the morbex source tree)")


setup(version=project_version())
