#!/usr/bin/env bash
# Builds the shipped files a second time from a copy of the source tree at
# another path, with the same source date, and compares them and the
# package byte for byte with those of the tree under test.
# Usage: check_reproducible.sh SOURCE_DIR BUILD_DIR WORK_DIR [PRESET]
# PRESET is the tree's: win32 (the default) or win64.
set -euo pipefail
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$3
preset=${4:-win32}
epoch=$(sed -n 's/^source_date_epoch=//p' "$build/release-info.txt")
version=$(sed -n 's/^version=//p' "$build/release-info.txt")
case $preset in
  win32)
    targets=(Vexelchroma vexelhost)
    files=(Vexelchroma.dll Vexelchroma.dll.debug vexelhost.exe vexelhost.exe.debug)
    package() { "$1/scripts/dist.sh" "$2" "$3"; } ;;
  win64)
    targets=(vexelchroma)
    files=(vexelchroma.dll vexelchroma.dll.debug)
    package() { "$1/scripts/dist-win64.sh" "$2" "$3" "$version" "$epoch"; } ;;
  *) echo "check_reproducible: no tree $preset" >&2; exit 2 ;;
esac

rm -rf "$work"
mkdir -p "$work/copy"
work=$(cd "$work" && pwd)
"$(dirname "$0")/copy_sources.sh" "$source" "$work/copy"

cd "$work/copy"
cmake --preset "$preset" -DVX_SOURCE_DATE_EPOCH="$epoch" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "build/$preset" --target "${targets[@]}" >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log"; exit 1; }
package "$work/copy" "build/$preset" "$work/dist-copy" >/dev/null
package "$source" "$build" "$work/dist-tree" >/dev/null

fail=0
compare() {
  if cmp -s "$1" "$2"; then
    echo "same bytes: $(basename "$1")"
  else
    echo "differs: $1 and $2 (sizes $(stat -c %s "$1") and $(stat -c %s "$2")," \
         "$(cmp -l "$1" "$2" 2>/dev/null | wc -l) bytes differ)"
    fail=1
  fi
}
for f in "${files[@]}"; do
  compare "$build/$f" "$work/copy/build/$preset/$f"
done
for zip in "$work"/dist-tree/*.zip; do
  compare "$zip" "$work/dist-copy/$(basename "$zip")"
done
# Kept when something differs, to compare.
if [ $fail -eq 0 ]; then rm -rf "$work"; fi
exit $fail
