#!/usr/bin/env bash
# The frei0r tarball: written twice, at different times and with different
# umasks, it has the same bytes; its members, in order, with the fixed time,
# owner and modes; the library is the build's own, stripped, with its debug
# part; SHA256SUMS covers the rest; the panels are packaging/'s and the
# Shotcut icon is what the built filter draws (where it runs). The tarball's
# name and tools are those of the library's processor.
#   check_package.sh SOURCE_DIR BUILD_DIR VERSION WORK_DIR
set -uo pipefail
source=$1 build=$2 version=$3 work=$4
rm -rf "$work" && mkdir -p "$work" || exit 1
epoch=1700000000
. "$(dirname "${BASH_SOURCE[0]}")/../support/failures.sh"  # fail, $failures
. "$source/scripts/frei0r-processor.sh"  # processor_of
processor_of "$build/frei0r/vexelchroma.so" || exit 1
name=vexelchroma-$version-frei0r-linux-$machine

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
-rwxr-xr-x 0/0 $epoch $name/install.sh
-rwxr-xr-x 0/0 $epoch $name/vexelchroma.so
-rw-r--r-- 0/0 $epoch $name/vexelchroma.so.debug
drwxr-xr-x 0/0 $epoch $name/kdenlive/
-rw-r--r-- 0/0 $epoch $name/kdenlive/frei0r_vexelchroma.xml
drwxr-xr-x 0/0 $epoch $name/shotcut/
drwxr-xr-x 0/0 $epoch $name/shotcut/vexelchroma/
-rw-r--r-- 0/0 $epoch $name/shotcut/vexelchroma/icon.png
-rw-r--r-- 0/0 $epoch $name/shotcut/vexelchroma/meta.qml
-rw-r--r-- 0/0 $epoch $name/shotcut/vexelchroma/ui.qml
drwxr-xr-x 0/0 $epoch $name/pitivi/
-rw-r--r-- 0/0 $epoch $name/pitivi/frei0r-filter-vexelchroma.ui
drwxr-xr-x 0/0 $epoch $name/pitivi/vexelchroma/
-rw-r--r-- 0/0 $epoch $name/pitivi/vexelchroma/vexelchroma.plugin
-rw-r--r-- 0/0 $epoch $name/pitivi/vexelchroma/vexelchroma.py
-rw-r--r-- 0/0 $epoch $name/SHA256SUMS"
got=$(TZ=UTC tar -tvzf "$package" --numeric-owner --full-time |
  while read -r mode owner _size day time path; do
    echo "$mode $owner $(TZ=UTC date -d "$day $time UTC" +%s) $path"
  done)
[ "$got" = "$want" ] || fail "members: expected
$want
got
$got"

mkdir -p "$work/x" && tar -xzf "$package" -C "$work/x" || fail "could not unpack"
x=$work/x/$name
# The library stripped, its debug part beside it and named in it, the code
# the build's.
"${tools}strip" --strip-unneeded --remove-section=.comment --remove-section=.note \
  -o "$work/stripped.so" "$build/frei0r/vexelchroma.so"
"${tools}objcopy" --remove-section=.gnu_debuglink "$x/vexelchroma.so" "$work/unlinked.so"
cmp -s "$work/unlinked.so" "$work/stripped.so" ||
  fail "vexelchroma.so is not the build's, stripped"
link=$(readelf -p .gnu_debuglink "$x/vexelchroma.so" 2>/dev/null | grep -o 'vexelchroma\.so\.debug')
[ "$link" = vexelchroma.so.debug ] || fail "vexelchroma.so: expected a debug link to vexelchroma.so.debug, got '$link'"
readelf -S "$x/vexelchroma.so.debug" | grep -q '\.symtab' ||
  fail "vexelchroma.so.debug: expected the symbol table the library was stripped of, found none"
build_id() { readelf -n "$1" | sed -n "s/.*Build ID: //p"; }
[ -n "$(build_id "$x/vexelchroma.so")" ] && [ "$(build_id "$x/vexelchroma.so")" = "$(build_id "$x/vexelchroma.so.debug")" ] ||
  fail "build ids: expected the library's and its debug file's equal, got '$(build_id "$x/vexelchroma.so")' and '$(build_id "$x/vexelchroma.so.debug")'"
(cd "$x" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
sums=$(cut -c67- "$x/SHA256SUMS")
others=$(cd "$x" && find . -type f ! -name SHA256SUMS | sed 's#^\./##')
[ "$(sort <<<"$sums")" = "$(sort <<<"$others")" ] ||
  fail "SHA256SUMS: expected every other file, got
$sums"
for f in kdenlive/frei0r_vexelchroma.xml shotcut/vexelchroma/meta.qml shotcut/vexelchroma/ui.qml \
         shotcut/vexelchroma/icon.png pitivi/frei0r-filter-vexelchroma.ui \
         pitivi/vexelchroma/vexelchroma.plugin pitivi/vexelchroma/vexelchroma.py frei0r/install.sh; do
  in=$x/${f#frei0r/}
  cmp -s "$source/packaging/$f" "$in" || fail "${f#frei0r/} differs from packaging/$f"
done
cmp -s "$x/LICENSE" "$source/LICENSE" || fail "LICENSE differs from the tree's"
grep -q "^Vexelchroma $version frei0r filter" "$x/README.txt" ||
  fail "README.txt: expected the title line with version $version, got: $(head -1 "$x/README.txt")"

# The committed Shotcut icon is what the built filter draws (the pixels;
# PNG encoders may differ), in this machine's ffmpeg.
if [ -z "$tools" ]; then
  "$source/scripts/shotcut-icon.sh" "$build/frei0r" "$work/icon.png" || fail "shotcut-icon.sh failed"
  pixels() { ffmpeg -nostdin -loglevel error -i "$1" -f rawvideo -pix_fmt rgb24 - | sha256sum; }
  [ "$(pixels "$work/icon.png")" = "$(pixels "$source/packaging/shotcut/vexelchroma/icon.png")" ] ||
    fail "packaging/shotcut/vexelchroma/icon.png: expected the built filter's drawing (scripts/shotcut-icon.sh), got other pixels"
fi

[ "$failures" -eq 0 ] || exit 1
echo "frei0r package: reproducible, members as expected"
