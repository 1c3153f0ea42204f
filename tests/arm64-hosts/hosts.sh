#!/usr/bin/env bash
# The arm64 package and tarball in Debian's own arm64 hosts, each run by
# qemu-aarch64 in ROOT (make_root.sh). Before the package is there, ffmpeg,
# GStreamer and MLT do not find the filter; with its files unpacked into ROOT
# as dpkg puts them, all three find it with no FREI0R_PATH, and one frame
# through each equals the same ffmpeg's lutrgb for each channel and
# out-of-range value. The package's files leave ROOT again however the test
# ends. Then the tarball's install.sh puts the filter into a fresh user's
# ~/.frei0r-1/lib, where all three find it too, and --uninstall takes it out.
#   hosts.sh DEB TARBALL ROOT WORK_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../debian-package/host_frames.sh"  # make_input, check
. "$here/../support/failures.sh"  # fail, $failures
deb=$(realpath "$1") tarball=$(realpath "$2") root=$(realpath "$3") work=$4
rm -rf "$work" && mkdir -p "$work/home" && cd "$work" && work=$PWD || exit 1
if [ ! -f "$root/ready" ]; then
  echo "FAIL: $root holds no arm64 hosts (make_root.sh)" >&2; exit 1
fi

# The hosts are ROOT's programs. Debian's alternatives would link
# libblas.so.3 and liblapack.so.3 (ffmpeg needs them) into the library
# folder; their own folders come first instead.
lib=/usr/lib/aarch64-linux-gnu
for d in blas lapack; do
  [ -d "$root$lib/$d" ] || { echo "FAIL: $root$lib/$d is missing (make_root.sh)" >&2; exit 1; }
done
arm64() {
  local program=$1
  shift
  qemu-aarch64 -L "$root" -E "LD_LIBRARY_PATH=$lib/blas:$lib/lapack" "$root/usr/bin/$program" "$@"
}
# host_frames.sh calls these by name.
ff() { arm64 ffmpeg -nostdin -loglevel error -y "$@"; }
gst-launch-1.0() { arm64 gst-launch-1.0 "$@"; }
melt() { arm64 melt "$@"; }
melt_command=(qemu-aarch64 -L "$root" -E "LD_LIBRARY_PATH=$lib/blas:$lib/lapack" "$root/usr/bin/melt")
# A user of our own; GStreamer scans in its own process (the emulator starts
# no scanner of another processor) into a registry of ours.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work/tmp GST_REGISTRY_FORK=no
mkdir -p "$TMPDIR"
unset FREI0R_PATH

# finds: which of the hosts list the filter, by name.
finds() {
  local found=()
  ff -f lavfi -i color=size=16x16:duration=0.04 -vf frei0r=filter_name=vexelchroma \
    -f null - >"ffmpeg-$1.txt" 2>&1 && found+=(ffmpeg)
  GST_REGISTRY=$work/gst-registry-$1.bin arm64 gst-inspect-1.0 frei0r-filter-vexelchroma \
    >"gst-inspect-$1.txt" 2>&1 && found+=(GStreamer)
  arm64 melt -query filters >"melt-filters-$1.txt" 2>/dev/null
  grep -qx '  - frei0r.vexelchroma' "melt-filters-$1.txt" && found+=(MLT)
  echo "${found[*]}"
}

# The package's files and the folders it adds to ROOT, which leave with
# them. A run stopped before it could take them out (SIGKILL) left them:
# they go first.
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's#^\./#/#; /[^/]$/p')
added=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's#^\./#/#; s#/$##p' | sort |
  comm -23 - "$root/apt/folders" | sort -r)
remove() {
  local f d
  for f in $files; do rm -f "$root$f"; done
  for d in $added; do rmdir "$root$d" 2>/dev/null; done
}
remove
got=$(finds before)
[ -z "$got" ] || fail "before the package: expected no host to find the filter, got: $got"
# Each host ran and looked: not finding it proves nothing otherwise.
grep -q "Could not find module 'vexelchroma'" ffmpeg-before.txt ||
  fail "before the package: expected ffmpeg to look for the module, got: $(head -3 ffmpeg-before.txt)"
grep -q "No such element or plugin 'frei0r-filter-vexelchroma'" gst-inspect-before.txt ||
  fail "before the package: expected gst-inspect-1.0 to look for the element, got: $(head -3 gst-inspect-before.txt)"
grep -q '^  - ' melt-filters-before.txt ||
  fail "before the package: expected melt to list its filters, got: $(head -3 melt-filters-before.txt)"

trap remove EXIT
dpkg-deb -x "$deb" "$root" || { echo "FAIL: could not unpack $deb into $root" >&2; exit 1; }
[ -f "$root/usr/lib/frei0r-1/vexelchroma.so" ] ||
  fail "unpacked, expected $root/usr/lib/frei0r-1/vexelchroma.so, which is missing"

got=$(finds after)
[ "$got" = "ffmpeg GStreamer MLT" ] ||
  fail "with the package: expected ffmpeg, GStreamer and MLT to find the filter, got: ${got:-none} ($(head -3 gst-inspect-after.txt))"

export GST_REGISTRY=$work/gst-registry-after.bin
# ffmpeg pads RGBA rows to 64 bytes: widths a multiple of 16 only (docs/frei0r.md).
for size in 336x181 322x241; do
  make_input "$size" 2 "in-$size.rgba" || { echo "FAIL: could not make the $size input" >&2; exit 1; }
done
# host size value channel-expected
cases=(
  "ffmpeg 336x181 0 red" "ffmpeg 336x181 0.5 green" "ffmpeg 336x181 1 blue" "ffmpeg 336x181 2 blue"
  "gstreamer 322x241 0 red" "gstreamer 322x241 0.5 green" "gstreamer 322x241 1 blue"
  "mlt 322x241 0 red" "mlt 322x241 0.5 green" "mlt 322x241 1 blue"
  # Out of range: GStreamer refuses a value outside 0-1 and keeps the
  # default; MLT passes it on (nearest channel).
  "gstreamer 322x241 2 red" "mlt 322x241 2 blue"
)
for c in "${cases[@]}"; do
  read -r host size value channel <<<"$c"
  check "$host" "$size" "$value" "$channel"
done
grep -q "out of range for property 'channel'" gstreamer-322x241-2.rgba.log ||
  fail "gstreamer, channel=2: expected a warning about the value, got: $(head -3 gstreamer-322x241-2.rgba.log)"

remove
trap - EXIT
for f in $files; do [ ! -e "$root$f" ] || fail "taken out, expected no $root$f, which is still there"; done

# By hand: the tarball's install.sh, for this user.
mkdir unpacked && tar -xzf "$tarball" -C unpacked || { echo "FAIL: could not unpack $tarball" >&2; exit 1; }
installer=$(echo "$work"/unpacked/*/install.sh)
mine=$HOME/.frei0r-1/lib/vexelchroma.so
# install.sh runs on this machine for the arm64 one that the root stands
# for, whose processor it checks against the library's.
mkdir -p arm64-machine && printf '#!/bin/sh\necho aarch64\n' >arm64-machine/uname &&
  chmod +x arm64-machine/uname
PATH=$work/arm64-machine:$PATH "$installer" >install.log 2>&1 ||
  fail "install.sh failed: $(tail -5 install.log)"
cmp -s "$mine" "$(dirname "$installer")/vexelchroma.so" ||
  fail "install.sh: expected the tarball's vexelchroma.so as $mine"
got=$(finds by-hand)
[ "$got" = "ffmpeg GStreamer MLT" ] ||
  fail "installed by hand: expected ffmpeg, GStreamer and MLT to find the filter, got: ${got:-none}"
export GST_REGISTRY=$work/gst-registry-by-hand.bin
for c in "ffmpeg 336x181 0.5 green" "gstreamer 322x241 1 blue" "mlt 322x241 0 red"; do
  read -r host size value channel <<<"$c"
  check "$host" "$size" "$value" "$channel"
done
"$installer" --uninstall >uninstall.log 2>&1 || fail "install.sh --uninstall failed: $(tail -5 uninstall.log)"
[ ! -e "$mine" ] || fail "install.sh --uninstall left $mine"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "arm64 package and tarball: Debian's arm64 ffmpeg, GStreamer and MLT find the filter where each puts it and equal lutrgb"
