#!/usr/bin/env bash
# Writes the Debian package of a built frei0r tree:
#   scripts/dist-deb.sh BUILD_DIR OUT_DIR VERSION EPOCH
# gives OUT_DIR/vexelchroma-frei0r_VERSION_ARCH.deb (amd64 or arm64, the
# library's processor): vexelchroma.so flat in
# the system's frei0r folder (where ffmpeg, GStreamer and MLT look without
# FREI0R_PATH), the Kdenlive description, the Shotcut filter folder, the
# Pitivi panel and plugin, the README, the copyright file and the changelog. Depends
# comes from the library itself (dpkg-shlibdeps). The same inputs give the same bytes wherever the trees
# lie: every file has the time EPOCH, owner root and a fixed mode, and
# dpkg-deb takes its member times from SOURCE_DATE_EPOCH. scripts/dist.sh
# calls it with the Windows package's version and time.
set -euo pipefail
. "$(dirname "$0")/frei0r-dist-args.sh"
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "dist-deb: $tool is missing (dpkg-dev)" >&2; exit 1; }
done

package=vexelchroma-frei0r
pkgdir=$root/packaging
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
tree=$stage/tree
doc=$tree/usr/share/doc/$package
plugins=$tree/usr/lib/frei0r-1
shotcut=$tree/usr/share/shotcut/qml/filters/vexelchroma
pitivi=$tree/usr/share/pitivi/ui/customwidgets
# Pitivi's folder of system plugins, beside its own Python modules.
pitivi_plugin=$tree/usr/lib/$multiarch/pitivi/python/plugins/vexelchroma
mkdir -p "$tree/DEBIAN" "$doc" "$plugins" "$tree/usr/share/kdenlive/effects" "$shotcut" "$pitivi" \
  "$pitivi_plugin"

strip_so "$plugins/vexelchroma.so"
cp "$pkgdir/kdenlive/frei0r_vexelchroma.xml" "$tree/usr/share/kdenlive/effects/"
cp "$pkgdir"/shotcut/vexelchroma/* "$shotcut/"
cp "$pkgdir/pitivi/frei0r-filter-vexelchroma.ui" "$pitivi/"
cp "$pkgdir"/pitivi/vexelchroma/* "$pitivi_plugin/"
cp "$pkgdir/debian/copyright" "$doc/copyright"
fill "$pkgdir/debian/README" >"$doc/README"
date=$(LC_ALL=C TZ=UTC date -R -d "@$epoch")
sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$date/g" "$pkgdir/debian/changelog.in" |
  gzip -9 -n >"$doc/changelog.gz"

# dpkg-shlibdeps reads debian/control of a source tree: a minimal one. The
# minimum versions come from the symbols file of the C library of the
# package's architecture: this machine's, or for another architecture
# Debian's libc6 of it, downloaded once into the build tree and unpacked as
# a package build tree beside ours, where dpkg-shlibdeps looks first.
mkdir -p "$stage/src/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: %s\n' "$package" "$package" "$deb_arch" \
  >"$stage/src/debian/control"
if [ "$deb_arch" != "$(dpkg --print-architecture)" ]; then
  libc=$build/debian-$deb_arch
  if ! ls "$libc"/libc6_*.deb >/dev/null 2>&1; then
    mkdir -p "$libc"
    (cd "$libc" && "$root/scripts/foreign-apt.sh" "$deb_arch" "$libc/apt" -qq download libc6) ||
      { echo "dist-deb: could not download Debian's $deb_arch libc6" >&2; exit 1; }
  fi
  dpkg-deb -x "$libc"/libc6_*.deb "$stage/src/debian/libc6"
  dpkg-deb -e "$libc"/libc6_*.deb "$stage/src/debian/libc6/DEBIAN"
fi
depends=$(cd "$stage/src" &&
  dpkg-architecture -a"$deb_arch" -f -c dpkg-shlibdeps -O -e"$plugins/vexelchroma.so" 2>"$stage/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p') ||
  { cat "$stage/shlibdeps.log" >&2; exit 1; }
if [ -z "$depends" ]; then
  echo "dist-deb: dpkg-shlibdeps gave no dependency for vexelchroma.so" >&2
  cat "$stage/shlibdeps.log" >&2; exit 1
fi
# Installed-Size as dpkg-gencontrol counts it: KiB per file, rounded up, and
# one per folder.
size=$(cd "$tree" && find usr -printf '%y %s\n' |
  awk '$1 == "f" { n += int(($2 + 1023) / 1024) } $1 != "f" { n += 1 } END { print n }')
fill "$pkgdir/debian/control.in" | sed -e "s/@INSTALLED_SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  >"$tree/DEBIAN/control"
(cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$tree/DEBIAN/md5sums"

find "$tree" -type d -exec chmod 0755 {} +
find "$tree" -type f -exec chmod 0644 {} +
find "$tree" -exec touch -h -d "@$epoch" {} +

deb=$out/${package}_${version}_$deb_arch.deb
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb.tmp" >/dev/null
mv "$deb.tmp" "$deb"
echo "dist: $deb"
