#!/usr/bin/env bash
# Writes the frei0r package of a built frei0r tree:
#   scripts/dist-frei0r.sh BUILD_DIR OUT_DIR VERSION EPOCH
# gives OUT_DIR/vexelchroma-VERSION-frei0r-linux-x86_64.tar.gz: one folder of
# that name holding README.txt, LICENSE and vexelchroma.so, in that order.
# The same inputs give the same bytes: every member has the time EPOCH, owner
# and group 0, a fixed mode, and gzip stores no name or time. scripts/dist.sh
# calls it with the Windows package's version and time.
set -euo pipefail
. "$(dirname "$0")/frei0r-dist-args.sh"

name=vexelchroma-$version-frei0r-linux-x86_64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
sed "s/@VERSION@/$version/g" "$root/packaging/frei0r/README.txt" >"$stage/$name/README.txt"
cp "$root/LICENSE" "$stage/$name/LICENSE"
cp "$so" "$stage/$name/vexelchroma.so"
chmod 0755 "$stage/$name" "$stage/$name/vexelchroma.so"
chmod 0644 "$stage/$name/README.txt" "$stage/$name/LICENSE"

package=$out/$name.tar.gz
(cd "$stage" &&
  tar --format=gnu --no-recursion --owner=0 --group=0 --numeric-owner --mtime="@$epoch" -cf - \
    "$name" "$name/README.txt" "$name/LICENSE" "$name/vexelchroma.so") |
  gzip -9 -n >"$package.tmp"
mv "$package.tmp" "$package"
echo "dist: $package"
