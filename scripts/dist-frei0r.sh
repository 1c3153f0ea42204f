#!/usr/bin/env bash
# Writes the frei0r tarball of a built frei0r tree, for installs by hand:
#   scripts/dist-frei0r.sh BUILD_DIR OUT_DIR VERSION EPOCH
# gives OUT_DIR/vexelchroma-VERSION-frei0r-linux-MACHINE.tar.gz (x86_64 or
# aarch64, the library's processor): one folder of
# that name holding, in this order, README.txt, LICENSE, install.sh, the
# stripped vexelchroma.so and its vexelchroma.so.debug, the Kdenlive
# description, the Shotcut filter folder, the Pitivi panel and plugin and
# SHA256SUMS of them all. The same inputs give the same bytes: every member has the time
# EPOCH, owner and group 0, a fixed mode, and gzip stores no name or time.
# scripts/dist.sh calls it with the Windows package's version and time.
set -euo pipefail
. "$(dirname "$0")/frei0r-dist-args.sh"

name=vexelchroma-$version-frei0r-linux-$machine
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir -p "$dir/kdenlive" "$dir/shotcut/vexelchroma" "$dir/pitivi/vexelchroma"
# The title underlined as long as it is, whatever the processor's name.
fill "$root/packaging/frei0r/README.txt" |
  awk 'NR == 2 && /^=+$/ { line = title; gsub(/./, "=", line); $0 = line } { title = $0; print }' \
  >"$dir/README.txt"
cp "$root/LICENSE" "$dir/LICENSE"
cp "$root/packaging/frei0r/install.sh" "$dir/install.sh"
# The debug part apart, linked by name from the stripped library.
"${tools}objcopy" --only-keep-debug "$so" "$dir/vexelchroma.so.debug"
strip_so "$stage/stripped.so"
"${tools}objcopy" --add-gnu-debuglink="$dir/vexelchroma.so.debug" "$stage/stripped.so" "$dir/vexelchroma.so"
cp "$root/packaging/kdenlive/frei0r_vexelchroma.xml" "$dir/kdenlive/"
cp "$root"/packaging/shotcut/vexelchroma/* "$dir/shotcut/vexelchroma/"
cp "$root/packaging/pitivi/frei0r-filter-vexelchroma.ui" "$dir/pitivi/"
cp "$root"/packaging/pitivi/vexelchroma/* "$dir/pitivi/vexelchroma/"
files=(README.txt LICENSE install.sh vexelchroma.so vexelchroma.so.debug
       kdenlive/frei0r_vexelchroma.xml)
for f in "$dir"/shotcut/vexelchroma/*; do files+=("shotcut/vexelchroma/${f##*/}"); done
files+=(pitivi/frei0r-filter-vexelchroma.ui pitivi/vexelchroma/vexelchroma.plugin
        pitivi/vexelchroma/vexelchroma.py)
(cd "$dir" && sha256sum "${files[@]}" >SHA256SUMS)
find "$dir" -type d -exec chmod 0755 {} +
find "$dir" -type f -exec chmod 0644 {} +
chmod 0755 "$dir/install.sh" "$dir/vexelchroma.so"

# Each folder just before its first file.
members=("$name") seen=" "
for f in "${files[@]}" SHA256SUMS; do
  d= rest=$f
  while [[ $rest == */* ]]; do
    d=${d:+$d/}${rest%%/*} rest=${rest#*/}
    [[ $seen == *" $d "* ]] || { members+=("$name/$d"); seen+="$d "; }
  done
  members+=("$name/$f")
done
package=$out/$name.tar.gz
(cd "$stage" &&
  tar --format=gnu --no-recursion --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -cf - \
    "${members[@]}") |
  gzip -9 -n >"$package.tmp"
mv "$package.tmp" "$package"
echo "dist: $package"
