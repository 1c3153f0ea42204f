#!/usr/bin/env bash
# The Debian package as built: its files and modes, the panels and icon as
# in packaging/, the README of its version, Depends from the library, lintian
# without an error or warning, and the same bytes from a second build of a
# copy of the tree at another path. The package's architecture is its
# library's (amd64 from the frei0r tree, arm64 from the arm64 tree, whose
# preset the second build takes: the build folder's name).
#   check_deb.sh SOURCE_DIR BUILD_DIR DEB EPOCH WORK_DIR
# (EPOCH: the time the package was written with)
set -uo pipefail
source=$(cd "$1" && pwd) build=$(cd "$2" && pwd) deb=$(realpath "$3") epoch=$4 work=$5
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1
. "$(dirname "${BASH_SOURCE[0]}")/../support/failures.sh"  # fail, $failures
for tool in dpkg-deb lintian cmake; do
  command -v "$tool" >/dev/null ||
    { echo "FAIL: cannot check the package: $tool not installed (scripts/install-deps.sh)" >&2; exit 1; }
done

. "$source/scripts/frei0r-processor.sh"  # processor_of
processor_of "$build/frei0r/vexelchroma.so" || exit 1
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$arch" = "$deb_arch" ] || fail "Architecture: expected $deb_arch, the library's, got '$arch'"
pitivi_plugin=usr/lib/$multiarch/pitivi/python/plugins/vexelchroma
doc=usr/share/doc/vexelchroma-frei0r
want="-rw-r--r-- root/root ./usr/lib/frei0r-1/vexelchroma.so
-rw-r--r-- root/root ./$pitivi_plugin/vexelchroma.plugin
-rw-r--r-- root/root ./$pitivi_plugin/vexelchroma.py
-rw-r--r-- root/root ./$doc/README
-rw-r--r-- root/root ./$doc/changelog.gz
-rw-r--r-- root/root ./$doc/copyright
-rw-r--r-- root/root ./usr/share/kdenlive/effects/frei0r_vexelchroma.xml
-rw-r--r-- root/root ./usr/share/pitivi/ui/customwidgets/frei0r-filter-vexelchroma.ui
-rw-r--r-- root/root ./usr/share/shotcut/qml/filters/vexelchroma/icon.png
-rw-r--r-- root/root ./usr/share/shotcut/qml/filters/vexelchroma/meta.qml
-rw-r--r-- root/root ./usr/share/shotcut/qml/filters/vexelchroma/ui.qml"
want=$(sort <<<"$want")
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)
[ "$got" = "$want" ] || fail "files: expected
$want
got
$got"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] ||
  fail "Depends: expected libc6 (>= VERSION) alone, as the library needs only the C library, got '$depends'"

mkdir -p "$work/x" && dpkg-deb -x "$deb" "$work/x"
"${tools}strip" --strip-unneeded --remove-section=.comment --remove-section=.note \
  -o "$work/stripped.so" "$build/frei0r/vexelchroma.so"
cmp -s "$work/stripped.so" "$work/x/usr/lib/frei0r-1/vexelchroma.so" ||
  fail "vexelchroma.so is not the build's, stripped"
# packaged-as from-packaging/
for f in "usr/share/kdenlive/effects/frei0r_vexelchroma.xml kdenlive/frei0r_vexelchroma.xml" \
         "usr/share/pitivi/ui/customwidgets/frei0r-filter-vexelchroma.ui pitivi/frei0r-filter-vexelchroma.ui" \
         "$pitivi_plugin/vexelchroma.plugin pitivi/vexelchroma/vexelchroma.plugin" \
         "$pitivi_plugin/vexelchroma.py pitivi/vexelchroma/vexelchroma.py" \
         "usr/share/shotcut/qml/filters/vexelchroma/icon.png shotcut/vexelchroma/icon.png" \
         "usr/share/shotcut/qml/filters/vexelchroma/meta.qml shotcut/vexelchroma/meta.qml" \
         "usr/share/shotcut/qml/filters/vexelchroma/ui.qml shotcut/vexelchroma/ui.qml"; do
  read -r packaged from <<<"$f"
  cmp -s "$source/packaging/$from" "$work/x/$packaged" || fail "/$packaged differs from packaging/$from"
done
version=$(dpkg-deb -f "$deb" Version)
grep -q "^Vexelchroma $version frei0r filter" "$work/x/$doc/README" ||
  fail "README: expected the title line with version $version, got: $(head -1 "$work/x/$doc/README")"
zcat "$work/x/$doc/changelog.gz" | head -1 | grep -q "^vexelchroma-frei0r ($(dpkg-deb -f "$deb" Version))" ||
  fail "changelog: expected its first entry for the package's version, got $(zcat "$work/x/$doc/changelog.gz" | head -1)"

# Errors and warnings fail; information and pedantic tags are shown.
lintian --fail-on error,warning --display-level '>=pedantic' "$deb" >"$work/lintian.txt" 2>&1 ||
  fail "lintian: expected no error or warning, got:
$(grep -v 'running with root privileges' "$work/lintian.txt")"
echo "lintian says:"
grep -v 'running with root privileges' "$work/lintian.txt"

# A second build from a copy of the tree elsewhere gives the same bytes.
"$source/tests/release/copy_sources.sh" "$source" "$work/copy"
preset=$(basename "$build")
(cd "$work/copy" && cmake --preset "$preset" >"$work/configure.log" 2>&1 &&
   cmake --build "build/$preset" --target vexelchroma >"$work/build.log" 2>&1) ||
  { fail "second build failed: $(tail -20 "$work/build.log" "$work/configure.log" 2>/dev/null)"; }
version=$(dpkg-deb -f "$deb" Version)
if (cd "$work/copy" && umask 077 &&
    scripts/dist-deb.sh "build/$preset" "$work/second" "$version" "$epoch") >/dev/null; then
  second=$work/second/$(basename "$deb")
  cmp -s "$deb" "$second" ||
    fail "the copy at $work/copy gave other bytes: $(cmp "$deb" "$second" 2>&1)"
else
  fail "scripts/dist-deb.sh failed in the copy"
fi

[ "$failures" -eq 0 ] || exit 1
rm -rf "$work/copy"
echo "Debian package: files, Depends and lintian as expected; the same bytes from another path"
