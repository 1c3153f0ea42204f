#!/usr/bin/env bash
# Writes the Windows package of the editors' frei0r plug-in from a built win64
# tree:
#   scripts/dist-win64.sh BUILD_DIR OUT_DIR VERSION EPOCH
# gives OUT_DIR/vexelchroma-VERSION-frei0r-win64.zip, laid out as the editors'
# install folders are, each file at its path under them:
# lib/frei0r-1/vexelchroma.dll, Shotcut's share/shotcut/qml/filters/vexelchroma/,
# Kdenlive's bin/data/kdenlive/effects/,
# with README.txt, LICENSE, vexelchroma.dll.debug and SHA256SUMS. Members in a
# fixed order, each with the time EPOCH. scripts/dist.sh calls it with the
# other packages' version and time.
set -euo pipefail
. "$(dirname "$0")/dist-args.sh"
for f in vexelchroma.dll vexelchroma.dll.debug; do
  if [ ! -f "$build/$f" ]; then
    echo "$script: $build/$f is missing; build the tree first (make win64)" >&2; exit 1
  fi
done
. "$root/scripts/zip-members.sh"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dll=lib/frei0r-1/vexelchroma.dll
shotcut=share/shotcut/qml/filters/vexelchroma
kdenlive=bin/data/kdenlive/effects/frei0r_vexelchroma.xml
mkdir -p "$stage/lib/frei0r-1" "$stage/$shotcut" "$stage/$(dirname "$kdenlive")"

sed "s/@VERSION@/$version/g" "$root/packaging/win64/README.txt" | crlf >"$stage/README.txt"
crlf <"$root/LICENSE" >"$stage/LICENSE"
cp "$build/vexelchroma.dll" "$stage/$dll"
cp "$build/vexelchroma.dll.debug" "$stage/vexelchroma.dll.debug"
# Shotcut's folder as it is, every file in it.
(cd "$root/packaging/shotcut/vexelchroma" && tar -cf - .) | tar -xf - -C "$stage/$shotcut"
cp "$root/packaging/kdenlive/frei0r_vexelchroma.xml" "$stage/$kdenlive"

mapfile -t panel < <(cd "$stage" && find "$shotcut" -type f | LC_ALL=C sort)
files=(README.txt LICENSE "$dll" "${panel[@]}" "$kdenlive" vexelchroma.dll.debug)
(cd "$stage" && sha256sum "${files[@]}" >SHA256SUMS)
zip_members "$stage" "$epoch" "$out/vexelchroma-$version-frei0r-win64.zip" "${files[@]}" SHA256SUMS
