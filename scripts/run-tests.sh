#!/usr/bin/env bash
# Runs every test suite: the Windows tree under Wine (one display, one
# wineserver for the whole run) and the native tree.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
status=0

"$root/scripts/with-display.sh" "$root/build/win32/wineprefix" \
  ctest --test-dir "$root/build/win32" -j "$jobs" --output-on-failure --timeout 300 || status=1
ctest --test-dir "$root/build/native" -j "$jobs" --output-on-failure --timeout 300 || status=1
exit $status
