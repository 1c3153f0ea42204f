#!/usr/bin/env python3
"""The README's version figures are the project's: every four-number version
in it, and the package names it gives, carry the version of project(VERSION).

  check_readme_version.py README VERSION
"""

import re
import sys
from pathlib import Path

DOTTED = re.compile(r"(?<![\d.])\d+\.\d+\.\d+\.\d+(?![\d.])")
PACKAGE = re.compile(r"vexelchroma-([^\s`/]*?)-(?:win32\.zip|frei0r-linux-x86_64\.tar\.gz)")


def problems(text, version):
    found = []
    named = set()
    for number, line in enumerate(text.splitlines(), 1):
        for match in DOTTED.finditer(line):
            if match.group(0) != version:
                found.append(f"line {number}: expected version {version}, got {match.group(0)}")
        for match in PACKAGE.finditer(line):
            named.add(match.group(0).replace(match.group(1), "VERSION", 1))
            if match.group(1) != version:
                found.append(f"line {number}: expected {match.group(0).replace(match.group(1), version, 1)}, "
                             f"got {match.group(0)}")
    for package in ["vexelchroma-VERSION-win32.zip", "vexelchroma-VERSION-frei0r-linux-x86_64.tar.gz"]:
        if package not in named:
            found.append(f"expected the package name {package.replace('VERSION', version)}, got none")
    return found


def main(readme, version):
    found = problems(Path(readme).read_text(), version)
    for p in found:
        print(f"{readme}: {p}")
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
