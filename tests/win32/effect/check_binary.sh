#!/usr/bin/env bash
# The DLL exports exactly LoadEffect @1 and GetInfoEffect @2, undecorated, and
# imports system DLLs only.
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail=0

exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | grep -E '^\s*\[\s*[0-9]+\]' |
          sed -E 's/^\s*\[\s*([0-9]+)\]\s+(\S+).*/\1 \2/' | sort)
expected=$'0 LoadEffect\n1 GetInfoEffect'
expected=$(sort <<<"$expected")
if [ "$exports" != "$expected" ]; then
  echo "exports: expected (index name, ordinal = index + 1):"; echo "$expected"
  echo "came:"; echo "$exports"; fail=1
fi
if ! grep -q 'Ordinal Base.*1' <<<"$dump"; then echo "ordinal base is not 1"; fail=1; fi

imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print toupper($3)}' | sort -u)
while read -r name; do
  case "$name" in
    KERNEL32.DLL|USER32.DLL|MSVCRT.DLL) ;;
    *) echo "unexpected import: $name"; fail=1 ;;
  esac
done <<<"$imports"
if [ $fail -eq 0 ]; then echo "exports and imports as expected: $(tr '\n' ' ' <<<"$imports")"; fi
exit $fail
