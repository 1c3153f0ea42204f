#!/usr/bin/env bash
# Writes the self-test zip for a real Windows from the built win32 and win64
# trees:
#   scripts/dist-selftest.sh WIN32_BUILD_DIR OUT_DIR VERSION EPOCH
# gives OUT_DIR/vexelchroma-VERSION-selftest.zip: vexelchroma-selftest.exe,
# win32\ and win64\ with each tree's test programs beside its DLL (the files
# that the win32 tree lists in selftest-members.txt, the win64 ones from the
# win64 tree it names), README.txt, LICENSE, THIRD-PARTY.txt and SHA256SUMS.
# Members in a fixed order, each with the time EPOCH. scripts/dist.sh calls
# it with the other packages' version and time.
set -euo pipefail
. "$(dirname "$0")/dist-args.sh"
members=$build/selftest-members.txt
if [ ! -f "$members" ]; then
  echo "$script: $members is missing; build the tree first (make win32)" >&2; exit 1
fi
. "$root/scripts/zip-members.sh"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
files=(README.txt LICENSE THIRD-PARTY.txt)
while read -r member source; do
  if [ ! -f "$source" ]; then
    case $member in
      win64/*) hint="build the win64 tree first (make win64)" ;;
      *) hint="build the tree first (make win32)" ;;
    esac
    echo "$script: $source is missing; $hint" >&2; exit 1
  fi
  mkdir -p "$stage/$(dirname "$member")"
  cp "$source" "$stage/$member"
  files+=("$member")
done <"$members"

sed "s/@VERSION@/$version/g" "$root/packaging/selftest/README.txt" | crlf >"$stage/README.txt"
crlf <"$root/LICENSE" >"$stage/LICENSE"
{
  echo "The test programs include GoogleTest and the runtime and thread library of"
  echo "MinGW-w64. Their licences, as Debian ships them:"
  for f in /usr/share/doc/googletest/copyright /usr/share/doc/mingw-w64-i686-dev/copyright; do
    if [ ! -f "$f" ]; then echo "$script: $f is missing" >&2; exit 1; fi
    printf '\n==== %s\n\n' "$(basename "$(dirname "$f")")"
    cat "$f"
  done
} | crlf >"$stage/THIRD-PARTY.txt"
(cd "$stage" && sha256sum "${files[@]}" >SHA256SUMS)
zip_members "$stage" "$epoch" "$out/vexelchroma-$version-selftest.zip" "${files[@]}" SHA256SUMS
