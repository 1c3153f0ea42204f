#!/usr/bin/env python3
"""Checks a Windows release package, the host plug-in's (win32) or the
editors' frei0r plug-in's (win64): its members in order, their fixed times
and modes, SHA256SUMS, and that the binaries are the build's own (the DLL
the tests loaded) and the panels the repository's."""

import argparse
import hashlib
import sys
import time
import zipfile
from pathlib import Path

MEMBERS = ["README.txt", "LICENSE", "Vexelchroma.dll", "Vexelchroma.dll.debug",
           "vexelhost.exe", "vexelhost.exe.debug", "SHA256SUMS"]
FROM_BUILD = ["Vexelchroma.dll", "Vexelchroma.dll.debug", "vexelhost.exe",
              "vexelhost.exe.debug"]
SHOTCUT_PANEL = "packaging/shotcut/vexelchroma"
KDENLIVE_PANEL = "packaging/kdenlive/frei0r_vexelchroma.xml"


def win32_layout(build, source):
    """(package name suffix, members in order, {member: the file it must equal},
    the folders README.txt must name)."""
    return "win32", MEMBERS, {name: build / name for name in FROM_BUILD}, []


def win64_layout(build, source):
    """The editors' install folders: Shotcut's panel as the repository has it."""
    panel = source / SHOTCUT_PANEL
    shotcut = {f"share/shotcut/qml/filters/vexelchroma/{p.relative_to(panel).as_posix()}": p
               for p in panel.rglob("*") if p.is_file()}
    same = {"lib/frei0r-1/vexelchroma.dll": build / "vexelchroma.dll",
            **dict(sorted(shotcut.items())),
            "bin/data/kdenlive/effects/frei0r_vexelchroma.xml": source / KDENLIVE_PANEL,
            "vexelchroma.dll.debug": build / "vexelchroma.dll.debug"}
    # Where each file goes, as Windows writes the folders; Shotcut's panel
    # goes as one folder, whatever it holds.
    folders = ["lib\\frei0r-1", "share\\shotcut\\qml\\filters\\vexelchroma",
               "bin\\data\\kdenlive\\effects"]
    return "frei0r-win64", ["README.txt", "LICENSE", *same, "SHA256SUMS"], same, folders


def selftest_layout(build, source):
    """The runner, then each tree's DLL and test programs, as the build lists them."""
    listed = [line.split(" ", 1) for line in
              (build / "selftest-members.txt").read_text().splitlines() if line]
    same = {member: Path(origin) for member, origin in listed}
    return ("selftest", ["README.txt", "LICENSE", "THIRD-PARTY.txt", *same, "SHA256SUMS"], same,
            ["win32\\", "win64\\"])


LAYOUTS = {"win32": win32_layout, "win64": win64_layout, "selftest": selftest_layout}


def check(package, build, source, problems, layout=win32_layout):
    info = dict(line.split("=", 1) for line in (build / "release-info.txt").read_text().split())
    suffix, members, same, folders = layout(build, source)
    expected_name = f"vexelchroma-{info['version']}-{suffix}.zip"
    if package.name != expected_name:
        problems.append(f"package is named {package.name}, expected {expected_name}")
    # DOS times have 2-second steps (zip rounds odd seconds up) and no zone:
    # the package's are UTC.
    stamp = time.gmtime((int(info["source_date_epoch"]) + 1) // 2 * 2)[:6]
    with zipfile.ZipFile(package) as z:
        entries = z.infolist()
        names = [e.filename for e in entries]
        if names != members:
            problems.append(f"members {names}, expected {members} in that order")
        for e in entries:
            mode = e.external_attr >> 16
            if e.date_time != stamp or mode != 0o100644 or e.extra:
                problems.append(f"{e.filename}: time {e.date_time}, mode {mode:o}, "
                                f"{len(e.extra)} extra bytes; expected {stamp}, 100644, none")
        content = {n: z.read(n) for n in names}

    for name, origin in same.items():
        if name in content and content[name] != origin.read_bytes():
            problems.append(f"{name} differs from {origin}")
    licence = (source / "LICENSE").read_bytes()
    if content.get("LICENSE", b"").replace(b"\r\n", b"\n") != licence:
        problems.append("LICENSE differs from the repository's LICENSE")
    if b"MIT License" not in licence or b"the Vexelchroma authors" not in licence:
        problems.append("LICENSE is not the MIT licence of the Vexelchroma authors")
    readme = content.get("README.txt", b"").decode("utf-8", "replace")
    unnamed = [f for f in folders if f not in readme]
    if unnamed:
        problems.append(f"README.txt does not name the folders {unnamed}")
    for name in ["README.txt", "LICENSE"]:
        text = content.get(name, b"")
        if text.count(b"\n") != text.count(b"\r\n"):
            problems.append(f"{name}: lines do not all end in CR LF")

    listed = {}
    for line in content.get("SHA256SUMS", b"").decode().splitlines():
        digest, _, name = line.partition("  ")
        listed[name] = digest
    covered = [n for n in members if n != "SHA256SUMS"]
    if sorted(listed) != sorted(covered):
        problems.append(f"SHA256SUMS lists {sorted(listed)}, expected {sorted(covered)}")
    for name in covered:
        actual = hashlib.sha256(content.get(name, b"")).hexdigest()
        if name in listed and listed[name] != actual:
            problems.append(f"SHA256SUMS gives {listed[name]} for {name}, the file has {actual}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("package", type=Path)
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--layout", choices=sorted(LAYOUTS), default="win32")
    args = parser.parse_args()
    problems = []
    check(args.package, args.build, args.source, problems, LAYOUTS[args.layout])
    for p in problems:
        print(f"{args.package.name}: {p}")
    print(f"{args.package.name}: {'FAILED' if problems else 'as expected'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
