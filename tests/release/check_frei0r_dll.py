#!/usr/bin/env python3
"""Checks the shipped 64-bit vexelchroma.dll as an editor's loader and a
crash reader see it: a PE32+ for x86-64, the frei0r entry points exported
undecorated and nothing else, imports on the Windows 7 lists, no TLS callback
but the C runtime's, stripped, time stamp, base and ASLR flags, and the debug
file tied to it."""

import re
import subprocess
import sys
from pathlib import Path

from check_dll import (check_debug_link, check_imports, check_shipped_header, check_tls,
                       report, shipped_file_parser, source_date)
from pe_image import PeImage

EXPORTS = sorted(["f0r_init", "f0r_deinit", "f0r_get_plugin_info", "f0r_get_param_info",
                  "f0r_construct", "f0r_destruct", "f0r_set_param_value",
                  "f0r_get_param_value", "f0r_update"])
MACHINE_AMD64 = 0x8664
IMAGE_BASE = 0x3674C0000
WINDOWS_7 = (6, 1)
SYSTEM_DLLS = {"KERNEL32.DLL": "kernel32.txt", "MSVCRT.DLL": "msvcrt.txt"}
CRT_TLS_CALLBACKS = {"__dyn_tls_init", "__dyn_tls_dtor"}
# Relocatable anywhere in the 64-bit space, and no executable data.
DLL_FLAGS = {0x20: "HIGH_ENTROPY_VA", 0x40: "DYNAMIC_BASE", 0x100: "NX_COMPAT"}


def check_format(dll, problems):
    if not dll.pe32_plus or dll.machine != MACHINE_AMD64:
        problems.append(f"machine {dll.machine:#x}, PE32+ {dll.pe32_plus}: expected an x86-64 "
                        f"PE32+ ({MACHINE_AMD64:#x})")
    if dll.image_base != IMAGE_BASE:
        problems.append(f"image base {dll.image_base:#x}, expected {IMAGE_BASE:#x}")
    missing = [name for bit, name in DLL_FLAGS.items() if not dll.dll_characteristics & bit]
    if missing:
        problems.append(f"DLL characteristics {dll.dll_characteristics:#x} lack {missing}")


def check_exports(dll, problems):
    _, named, count = dll.exports()
    if sorted(named) != EXPORTS or count != len(EXPORTS):
        problems.append(f"exports: expected {EXPORTS} ({len(EXPORTS)} entries), "
                        f"got {sorted(named)} ({count} entries)")


def check_line_tables(dll, addr2line, debug, problems):
    # A crash address in f0r_update must come back as its function and line.
    base, named, _ = dll.exports()
    rva = dll.u32(dll.directories[0][0] + 28) + 4 * (named["f0r_update"] - base)
    address = dll.image_base + dll.u32(rva)
    out = subprocess.run([addr2line, "-f", "-e", str(debug), f"{address:#x}"], check=True,
                         capture_output=True, text=True).stdout.split("\n")
    if out[0] != "f0r_update" or not re.fullmatch(r"\./frei0r/vexelchroma\.cpp:\d+", out[1]):
        problems.append(f"addr2line at f0r_update ({address:#x}): expected f0r_update at "
                        f"./frei0r/vexelchroma.cpp:LINE, got {out[:2]}")


def main():
    parser = shipped_file_parser("dll")
    parser.add_argument("--lists", type=Path, required=True, help="the Windows 7 lists")
    args = parser.parse_args()

    dll = PeImage(args.dll)
    problems = []
    check_format(dll, problems)
    check_exports(dll, problems)
    imports = check_imports(dll, args.lists, problems, what=args.dll.name,
                            system_dlls=SYSTEM_DLLS, system="64-bit Windows 7")
    callbacks = check_tls(dll, args.nm, args.debug, problems, CRT_TLS_CALLBACKS)
    check_shipped_header(dll, source_date(args.release_info), problems, WINDOWS_7, "Windows 7")
    check_debug_link(dll, args.debug, problems)
    check_line_tables(dll, args.addr2line, args.debug, problems)
    return report(args.dll, problems, f"{args.dll.stat().st_size} bytes, {imports} imports, "
                                      f"{callbacks} TLS callbacks")


if __name__ == "__main__":
    sys.exit(main())
