#!/usr/bin/env python3
"""Checks the shipped Vexelchroma.dll as a host's loader and a crash
reader see it: exports, imports that Windows XP SP3 has, TLS callbacks,
size, stripping, time stamp and base, and the debug file tied to it."""

import argparse
import re
import subprocess
import sys
import zlib
from pathlib import Path

from pe_image import PeImage

EXPORTS = {"LoadEffect": 1, "GetInfoEffect": 2}
IMAGE_BASE = 0x674C0000
WINDOWS_XP = (5, 1)  # a newer version in the header and XP's loader refuses the file
SYSTEM_DLLS = {"KERNEL32.DLL": "kernel32.txt", "USER32.DLL": "user32.txt",
               "MSVCRT.DLL": "msvcrt.txt"}
# HostLog formats with msvcrt.dll's own functions, not with a formatter
# linked into the plug-in.
REQUIRED_IMPORTS = {"MSVCRT.DLL": ["_vscprintf", "_vsnprintf"]}
# The C runtime's own: thread-local data set up and torn down per thread.
CRT_TLS_CALLBACKS = {"___dyn_tls_init@12", "___dyn_tls_dtor@12"}


def check_exports(dll, problems):
    base, named, count = dll.exports()
    if base != 1 or named != EXPORTS or count != len(EXPORTS):
        problems.append(f"exports: expected base 1 and {EXPORTS} ({len(EXPORTS)} entries), "
                        f"got base {base} and {named} ({count} entries)")


def check_imports(dll, lists, problems, what="the plug-in", system_dlls=None,
                  system="Windows XP SP3"):
    """Every import is on the list of its DLL (SYSTEM_DLLS: the XP lists by default)."""
    system_dlls = system_dlls or SYSTEM_DLLS
    imports = dll.imports()
    known = {name: set((lists / file).read_text().split()) for name, file in system_dlls.items()}
    allowed = ", ".join(sorted(system_dlls))
    for library, functions in imports.items():
        exported = known.get(library.upper())
        if exported is None:
            problems.append(f"imports from {library} ({', '.join(functions)}): "
                            f"only {allowed} are allowed")
            continue
        for function in functions:
            if function not in exported:
                problems.append(f"imports {library}!{function}, which is not on the list for "
                                f"{system}: {what} may not load there")
    return sum(len(f) for f in imports.values())


def check_required_imports(dll, problems):
    by_library = {library.upper(): functions for library, functions in dll.imports().items()}
    for library, functions in REQUIRED_IMPORTS.items():
        got = by_library.get(library, [])
        missing = [f for f in functions if f not in got]
        if missing:
            problems.append(f"imports from {library.lower()}: expected {', '.join(functions)} "
                            f"among them, got {', '.join(got) or 'none'}")


def symbols_by_address(nm, path):
    out = subprocess.run([nm, path], check=True, capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and not parts[2].startswith("."):  # not section symbols
            table.setdefault(int(parts[0], 16), []).append(parts[2])
    return table


def check_tls(dll, nm, debug, problems, crt_callbacks=None):
    """Only the C runtime's TLS callbacks (CRT_TLS_CALLBACKS: the 32-bit names by default)."""
    crt_callbacks = crt_callbacks or CRT_TLS_CALLBACKS
    callbacks = dll.tls_callbacks() or []
    symbols = symbols_by_address(nm, debug)
    names = [" or ".join(symbols.get(va, [f"{va:#x} (no symbol)"])) for va in callbacks]
    if len(callbacks) > len(crt_callbacks):
        problems.append(f"{len(callbacks)} TLS callbacks, at most the C runtime's "
                        f"{len(crt_callbacks)}: {names}")
    for va, name in zip(callbacks, names):
        if not crt_callbacks & set(symbols.get(va, [])):
            problems.append(f"TLS callback {name} is not one of the C runtime's "
                            f"{sorted(crt_callbacks)}")
    return len(callbacks)


def check_file(dll, size, max_size, epoch, problems):
    if size > max_size:
        problems.append(f"size {size} bytes, more than {max_size}")
    check_shipped_header(dll, epoch, problems)
    if dll.image_base != IMAGE_BASE:
        problems.append(f"image base {dll.image_base:#x}, expected {IMAGE_BASE:#x}")


def check_shipped_header(dll, epoch, problems, oldest=WINDOWS_XP, oldest_name="Windows XP"):
    """Stripped, the source date as time stamp, a header the oldest system's loader takes."""
    if dll.symbol_count != 0 or any(n.startswith(".debug") for n in dll.section_names()):
        problems.append(f"not stripped: {dll.symbol_count} symbols, sections {dll.section_names()}")
    if dll.timestamp != epoch:
        problems.append(f"PE time stamp {dll.timestamp}, expected the source date {epoch}")
    for what, version in [("operating system", dll.os_version),
                          ("subsystem", dll.subsystem_version)]:
        if version > oldest:
            problems.append(f"{what} version {version[0]}.{version[1]} in the header: "
                            f"{oldest_name} is {oldest[0]}.{oldest[1]}")


def check_debug_link(dll, debug, problems):
    link = dll.section(".gnu_debuglink")
    if link is None:
        problems.append("no .gnu_debuglink section")
        return
    end = link.index(b"\0")
    name = link[:end].decode()
    crc = int.from_bytes(link[(end + 4) & ~3:((end + 4) & ~3) + 4], "little")
    expected = zlib.crc32(debug.read_bytes())
    if name != debug.name or crc != expected:
        problems.append(f".gnu_debuglink names {name!r} with CRC {crc:#010x}; "
                        f"expected {debug.name!r} with {expected:#010x}")


def check_line_tables(dll, addr2line, debug, problems):
    # A crash address in an export must come back as its function and line.
    rva = dll.u32(dll.directories[0][0] + 28)  # first entry of the address table
    address = dll.image_base + dll.u32(rva)
    out = subprocess.run([addr2line, "-f", "-e", str(debug), f"{address:#x}"], check=True,
                         capture_output=True, text=True).stdout.split("\n")
    if not re.fullmatch(r"_?LoadEffect@12", out[0]) or \
       not re.fullmatch(r"\./plugin/exports\.cpp:\d+", out[1]):
        problems.append(f"addr2line at LoadEffect ({address:#x}): expected LoadEffect@12 at "
                        f"./plugin/exports.cpp:LINE, got {out[:2]}")


def shipped_file_parser(name):
    """The arguments every shipped-file check takes: the file, its .debug,
    the build's release-info.txt and the tools that read the .debug."""
    parser = argparse.ArgumentParser()
    parser.add_argument(name, type=Path)
    parser.add_argument("--debug", type=Path, required=True)
    parser.add_argument("--release-info", type=Path, required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--addr2line", required=True)
    return parser


def release_info(path):
    """A build tree's release-info.txt as a dict: version, source_date_epoch."""
    return dict(line.split("=", 1) for line in path.read_text().split())


def source_date(path):
    """The release's time stamp, from a build tree's release-info.txt."""
    return int(release_info(path)["source_date_epoch"])


def report(path, problems, summary):
    """Prints each problem and the summary line; the exit status."""
    for p in problems:
        print(f"{path.name}: {p}")
    print(f"{path.name}: {summary}; {'FAILED' if problems else 'as expected'}")
    return 1 if problems else 0


def main():
    parser = shipped_file_parser("dll")
    parser.add_argument("--xp-lists", type=Path, required=True)
    parser.add_argument("--max-size", type=int, required=True)
    args = parser.parse_args()

    dll = PeImage(args.dll)
    size = args.dll.stat().st_size
    problems = []
    check_exports(dll, problems)
    imports = check_imports(dll, args.xp_lists, problems)
    check_required_imports(dll, problems)
    callbacks = check_tls(dll, args.nm, args.debug, problems)
    check_file(dll, size, args.max_size, source_date(args.release_info), problems)
    check_debug_link(dll, args.debug, problems)
    check_line_tables(dll, args.addr2line, args.debug, problems)
    return report(args.dll, problems,
                  f"{size} bytes, {imports} imports, {callbacks} TLS callbacks")


if __name__ == "__main__":
    sys.exit(main())
