#!/usr/bin/env python3
"""Checks that every program and DLL of the self-test zip loads where the
zip says it runs: the 32-bit ones import only names that Windows XP SP3
exports and have a header its loader takes; the 64-bit ones import only
names on the same lists (older than 64-bit Windows 7, which keeps them) and
have a header Windows 7 takes, or those that 64-bit programs alone import
(../release/win7-x64/kernel32-test-programs.txt)."""

import argparse
import sys
import tempfile
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "release"))
from check_dll import SYSTEM_DLLS, check_imports  # noqa: E402
from pe_image import PeImage  # noqa: E402

LISTS = {**SYSTEM_DLLS, "VERSION.DLL": "version.txt"}
# Names only 64-bit programs import (../release/win7-x64/README.md says why
# Windows 7 has them).
WIN7_KERNEL32 = "win7-x64/kernel32-test-programs.txt"
OLDEST = {False: ((5, 1), "Windows XP SP3"), True: ((6, 1), "64-bit Windows 7")}
FOLDER = {False: "win32/", True: "win64/"}


def check(package, lists, problems):
    win7 = set((lists.parent / WIN7_KERNEL32).read_text().split())
    binaries = 0
    with zipfile.ZipFile(package) as z, tempfile.TemporaryDirectory() as scratch:
        for name in z.namelist():
            if not name.lower().endswith((".exe", ".dll")):
                continue
            binaries += 1
            path = Path(scratch) / name.replace("/", "_")
            path.write_bytes(z.read(name))
            image = PeImage(path)
            (oldest, system) = OLDEST[image.pe32_plus]
            where = FOLDER[image.pe32_plus]
            if name != "vexelchroma-selftest.exe" and not name.startswith(where):
                problems.append(f"{name}: a {'64' if image.pe32_plus else '32'}-bit file, "
                                f"expected in {where}")
            if name == "vexelchroma-selftest.exe" and image.pe32_plus:
                problems.append(f"{name}: 64-bit; the runner must start on 32-bit Windows XP")
            found = []
            check_imports(image, lists, found, what=name, system_dlls=LISTS, system=system)
            if image.pe32_plus:
                found = [p for p in found
                         if not any(p.startswith(f"imports KERNEL32.dll!{n}, ") for n in win7)]
            problems.extend(found)
            for what, version in [("operating system", image.os_version),
                                  ("subsystem", image.subsystem_version)]:
                if version > oldest:
                    problems.append(f"{name}: {what} version {version[0]}.{version[1]} in the "
                                    f"header, newer than {system}'s {oldest[0]}.{oldest[1]}")
    return binaries


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("package", type=Path)
    parser.add_argument("--xp-lists", type=Path, required=True)
    args = parser.parse_args()
    problems = []
    binaries = check(args.package, args.xp_lists, problems)
    if binaries == 0:
        problems.append("no program or DLL in the zip")
    for p in problems:
        print(f"{args.package.name}: {p}")
    print(f"{args.package.name}: {binaries} programs and DLLs; "
          f"{'FAILED' if problems else 'as expected'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
