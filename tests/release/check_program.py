#!/usr/bin/env python3
"""Checks a shipped program as Windows XP's loader, Explorer and a crash
reader see it: imports that Windows XP SP3 has (the DLL's own check), a
header XP accepts, stripped, the source date as its time stamp, a version
resource of the project's version, and the debug file tied to it, giving
main's source line."""

import re
import subprocess
import sys
from pathlib import Path

from check_dll import (check_debug_link, check_imports, check_shipped_header, report,
                       release_info, shipped_file_parser, source_date, symbols_by_address)
from pe_image import PeImage


# main, or wmain for a program that takes its command line in UTF-16.
MAIN_SYMBOLS = {"_main", "_wmain"}


def check_main_line(nm, addr2line, debug, source, problems):
    mains = [va for va, names in symbols_by_address(nm, debug).items()
             if MAIN_SYMBOLS & set(names)]
    if len(mains) != 1:
        problems.append(f"{debug.name}: expected one symbol of {sorted(MAIN_SYMBOLS)}, "
                        f"got {len(mains)}")
        return
    out = subprocess.run([addr2line, "-e", str(debug), f"{mains[0]:#x}"], check=True,
                         capture_output=True, text=True).stdout.strip()
    if not re.fullmatch(rf"(\./)?{re.escape(source)}:\d+", out):
        problems.append(f"addr2line at main ({mains[0]:#x}): expected {source}:LINE, got {out!r}")


VFT_APP = 1


def check_version_resource(exe, name, version, problems):
    info = exe.version_info()
    if info is None:
        problems.append("no version resource")
        return
    numbers = tuple(int(n) for n in version.split("."))
    expected = {"file_version": numbers, "product_version": numbers, "file_type": VFT_APP}
    for key, want in expected.items():
        if info[key] != want:
            problems.append(f"version resource: {key} {info[key]}, expected {want}")
    strings = {"FileVersion": version, "ProductVersion": version, "OriginalFilename": name}
    for key, want in strings.items():
        got = info["strings"].get(key)
        if got != want:
            problems.append(f"version resource: {key} {got!r}, expected {want!r}")


def main():
    parser = shipped_file_parser("exe")
    parser.add_argument("--main-source", required=True, help="main's file, from the tree's root")
    parser.add_argument("--xp-lists", type=Path, required=True)
    args = parser.parse_args()

    exe = PeImage(args.exe)
    problems = []
    imports = check_imports(exe, args.xp_lists, problems, what=args.exe.name)
    check_shipped_header(exe, source_date(args.release_info), problems)
    check_version_resource(exe, args.exe.name, release_info(args.release_info)["version"], problems)
    check_debug_link(exe, args.debug, problems)
    check_main_line(args.nm, args.addr2line, args.debug, args.main_source, problems)
    return report(args.exe, problems, f"{args.exe.stat().st_size} bytes, {imports} imports")


if __name__ == "__main__":
    sys.exit(main())
