#!/usr/bin/env bash
# The frei0r package: written twice, at different times and with different
# umasks, it has the same bytes; its members, in order, with the fixed time,
# owner and modes; the library is the build's own.
#   check_package.sh SOURCE_DIR BUILD_DIR VERSION WORK_DIR
set -uo pipefail
source=$1 build=$2 version=$3 work=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
epoch=1700000000
name=vexelchroma-$version-frei0r-linux-x86_64
. "$(dirname "${BASH_SOURCE[0]}")/../support/failures.sh"  # fail, $failures

(umask 022 && "$source/scripts/dist-frei0r.sh" "$build" "$work/a" "$version" "$epoch") >/dev/null ||
  fail "dist-frei0r.sh failed"
sleep 1
(umask 077 && "$source/scripts/dist-frei0r.sh" "$build" "$work/b" "$version" "$epoch") >/dev/null ||
  fail "dist-frei0r.sh failed the second time"
package=$work/a/$name.tar.gz
[ -f "$package" ] || { fail "expected $package"; exit 1; }
cmp -s "$package" "$work/b/$name.tar.gz" ||
  fail "two runs gave different bytes ($(cmp "$package" "$work/b/$name.tar.gz" 2>&1))"

# gzip header: no stored file name (flags 0) and time 0.
header=$(od -An -tx1 -N8 "$package" | tr -d ' ')
[ "$header" = 1f8b080000000000 ] || fail "gzip header: expected 1f8b080000000000, got $header"

want="drwxr-xr-x 0/0 $epoch $name/
-rw-r--r-- 0/0 $epoch $name/README.txt
-rw-r--r-- 0/0 $epoch $name/LICENSE
-rwxr-xr-x 0/0 $epoch $name/vexelchroma.so"
got=$(TZ=UTC tar -tvzf "$package" --numeric-owner --full-time |
  while read -r mode owner _size day time path; do
    echo "$mode $owner $(TZ=UTC date -d "$day $time UTC" +%s) $path"
  done)
[ "$got" = "$want" ] || fail "members: expected
$want
got
$got"

mkdir -p "$work/x" && tar -xzf "$package" -C "$work/x" || fail "could not unpack"
cmp -s "$work/x/$name/vexelchroma.so" "$build/frei0r/vexelchroma.so" ||
  fail "vexelchroma.so differs from the build's"
cmp -s "$work/x/$name/LICENSE" "$source/LICENSE" || fail "LICENSE differs from the tree's"
grep -q "^Vexelchroma $version frei0r filter" "$work/x/$name/README.txt" ||
  fail "README.txt: expected the title line with version $version, got: $(head -1 "$work/x/$name/README.txt")"

[ "$failures" -eq 0 ] || exit 1
echo "frei0r package: reproducible, members as expected"
