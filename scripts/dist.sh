#!/usr/bin/env bash
# Writes the release packages of a built Windows tree into OUT_DIR:
#   scripts/dist.sh [BUILD_DIR [OUT_DIR [FREI0R_BUILD_DIR [WIN64_BUILD_DIR [ARM64_BUILD_DIR]]]]]
#   (default build/win32, dist)
# gives OUT_DIR/vexelchroma-VERSION-win32.zip and, given a built frei0r tree,
# OUT_DIR/vexelchroma-VERSION-frei0r-linux-x86_64.tar.gz and
# OUT_DIR/vexelchroma-frei0r_VERSION_amd64.deb (scripts/dist-frei0r.sh and
# scripts/dist-deb.sh, with the same version and time); given a built win64
# tree, OUT_DIR/vexelchroma-VERSION-frei0r-win64.zip (scripts/dist-win64.sh)
# and the self-test zip of both trees' test programs,
# OUT_DIR/vexelchroma-VERSION-selftest.zip (scripts/dist-selftest.sh);
# given a built arm64 tree, its tarball (-linux-aarch64) and .deb (_arm64).
# The same commit gives the
# same bytes: members in a fixed order, each with the commit's time, mode
# 0644 and no extra fields; the files are the build's own, so the DLL in
# the package is the one the tests loaded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/win32}" && pwd)
mkdir -p "${2:-$root/dist}"; out=$(cd "${2:-$root/dist}" && pwd)

info=$build/release-info.txt
if [ ! -f "$info" ]; then
  echo "dist: $info is missing; build the tree first (make win32)" >&2; exit 1
fi
version=$(sed -n 's/^version=//p' "$info")
epoch=$(sed -n 's/^source_date_epoch=//p' "$info")
if ! [[ $version =~ ^[0-9.]+$ && $epoch =~ ^[0-9]+$ ]]; then
  echo "dist: $info holds no version or source date" >&2; exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

. "$root/scripts/zip-members.sh"

package_win32() {
  local name=vexelchroma-$version-win32 f
  for f in Vexelchroma.dll Vexelchroma.dll.debug vexelhost.exe vexelhost.exe.debug; do
    if [ ! -f "$build/$f" ]; then echo "dist: $build/$f is missing" >&2; exit 1; fi
    cp "$build/$f" "$stage/$f"
  done
  sed "s/@VERSION@/$version/g" "$root/packaging/win32/README.txt" | crlf >"$stage/README.txt"
  crlf <"$root/LICENSE" >"$stage/LICENSE"
  local files=(README.txt LICENSE Vexelchroma.dll Vexelchroma.dll.debug vexelhost.exe
               vexelhost.exe.debug)
  (cd "$stage" && sha256sum "${files[@]}" >SHA256SUMS)
  zip_members "$stage" "$epoch" "$out/$name.zip" "${files[@]}" SHA256SUMS
  rm -f "${files[@]/#/$stage/}" "$stage/SHA256SUMS"
}

package_win32
if [ -n "${3:-}" ]; then
  "$root/scripts/dist-frei0r.sh" "$3" "$out" "$version" "$epoch"
  "$root/scripts/dist-deb.sh" "$3" "$out" "$version" "$epoch"
fi
if [ -n "${4:-}" ]; then
  "$root/scripts/dist-win64.sh" "$4" "$out" "$version" "$epoch"
  "$root/scripts/dist-selftest.sh" "$build" "$out" "$version" "$epoch"
fi
if [ -n "${5:-}" ]; then
  "$root/scripts/dist-frei0r.sh" "$5" "$out" "$version" "$epoch"
  "$root/scripts/dist-deb.sh" "$5" "$out" "$version" "$epoch"
fi
