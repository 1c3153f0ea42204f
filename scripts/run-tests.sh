#!/usr/bin/env bash
# Runs every test suite: the Windows tree under Wine (one display, one
# wineserver for the whole run), the native tree, the frei0r plug-in's, and
# the imaging and frei0r tests on emulated processors (QEMU, 64- and 32-bit).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
status=0

"$root/scripts/with-display.sh" "$root/build/win32/wineprefix" \
  ctest --test-dir "$root/build/win32" -j "$jobs" --output-on-failure --timeout 300 || status=1
# The 64-bit frei0r DLL under 64-bit Wine, in a 64-bit prefix of its own.
WINEARCH=win64 "$root/scripts/with-display.sh" "$root/build/win64/wineprefix" \
  ctest --test-dir "$root/build/win64" -j "$jobs" --output-on-failure --timeout 300 || status=1
ctest --test-dir "$root/build/native" -j "$jobs" --output-on-failure --timeout 300 || status=1
ctest --test-dir "$root/build/frei0r" -j "$jobs" --output-on-failure --timeout 300 || status=1
for tree in emulated64 emulated32; do
  ctest --test-dir "$root/build/$tree" -L emulated -j "$jobs" --output-on-failure --timeout 600 ||
    status=1
done
exit $status
