#!/usr/bin/env python3
"""The documentation's version figures are the project's: every four-number
version in the README and in the pages of DOCS, and every package name they
give, carry the version of project(VERSION); the README names every package.

  check_readme_version.py README VERSION [DOCS]
"""

import re
import sys
from pathlib import Path

DOTTED = re.compile(r"(?<![\d.])\d+\.\d+\.\d+\.\d+(?![\d.])")
# Each package name with its version part as group 1.
PACKAGES = {
    "vexelchroma-VERSION-win32.zip": re.compile(r"vexelchroma-([^\s`/]*?)-win32\.zip"),
    "vexelchroma-VERSION-frei0r-win64.zip": re.compile(r"vexelchroma-([^\s`/]*?)-frei0r-win64\.zip"),
    "vexelchroma-VERSION-frei0r-linux-x86_64.tar.gz":
        re.compile(r"vexelchroma-([^\s`/]*?)-frei0r-linux-x86_64\.tar\.gz"),
    "vexelchroma-frei0r_VERSION_amd64.deb": re.compile(r"vexelchroma-frei0r_([^\s`/]*?)_amd64\.deb"),
    "vexelchroma-VERSION-selftest.zip": re.compile(r"vexelchroma-([^\s`/]*?)-selftest\.zip"),
}


def problems(text, version):
    """What is wrong in one text, and the package names it gives."""
    found = []
    named = set()
    for number, line in enumerate(text.splitlines(), 1):
        for match in DOTTED.finditer(line):
            if match.group(0) != version:
                found.append(f"line {number}: expected version {version}, got {match.group(0)}")
        for package, pattern in PACKAGES.items():
            for match in pattern.finditer(line):
                named.add(package)
                if match.group(1) != version:
                    found.append(f"line {number}: expected {package.replace('VERSION', version)}, "
                                 f"got {match.group(0)}")
    return found, named


def main(readme, version, docs=None):
    pages = [Path(readme)] + (sorted(Path(docs).glob("*.md")) if docs else [])
    status = 0
    for page in pages:
        found, named = problems(page.read_text(), version)
        if page == Path(readme):
            found += [f"expected the package name {p.replace('VERSION', version)}, got none"
                      for p in PACKAGES if p not in named]
        for p in found:
            print(f"{page}: {p}")
        status |= 1 if found else 0
    return status


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
