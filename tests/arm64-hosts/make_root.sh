#!/usr/bin/env bash
# Debian's own arm64 ffmpeg, GStreamer (with its frei0r element) and MLT,
# unpacked into ROOT for qemu-aarch64 -L ROOT: apt resolves their
# dependencies for arm64 in a state of its own (scripts/foreign-apt.sh, which
# writes nothing outside ROOT), downloads them, and dpkg-deb -x unpacks
# each. Done once: ROOT/ready names the packages it holds, and a later run
# with the same list returns at once; ROOT/apt/folders lists its folders. Nothing is configured: the libraries
# that Debian's alternatives would link are reached through LD_LIBRARY_PATH
# (hosts.sh).
#   make_root.sh SOURCE_DIR ROOT
set -euo pipefail
packages=(ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad melt)
source=$(cd "$1" && pwd)
mkdir -p "$2"; root=$(cd "$2" && pwd)
want="arm64: ${packages[*]}"
ready() { [ "$(cat "$root/ready" 2>/dev/null)" = "$want" ]; }
if ready; then exit 0; fi
# One maker at a time for a root.
exec 9>"$root.lock"
flock 9
if ready; then exit 0; fi
rm -f "$root/ready"
start=$SECONDS

apt=$root/apt
log=$root/make_root.log
# Only this set's packages in the archive folder, which is unpacked whole.
rm -f "$apt"/archives/*.deb
if ! "$source/scripts/foreign-apt.sh" arm64 "$apt" -q -y --no-install-recommends --download-only \
     install "${packages[@]}" >"$log" 2>&1; then
  echo "make_root: downloading the arm64 packages failed (see $log):" >&2; tail -5 "$log" >&2
  exit 1
fi
fetched=$SECONDS

# Unpacked afresh, so that no file of an earlier set stays.
find "$root" -mindepth 1 -maxdepth 1 ! -name apt ! -name make_root.log -exec rm -rf {} +
for deb in "$apt"/archives/*.deb; do
  dpkg-deb -x "$deb" "$root" || { echo "make_root: could not unpack $deb" >&2; exit 1; }
done
# Its folders as unpacked, so that a test can take out what it added.
(cd "$root" && find . -path ./apt -prune -o -type d -print | sed 's#^\.##' | sort) >"$apt/folders"
count=$(find "$apt/archives" -maxdepth 1 -name '*.deb' | wc -l)
echo "$want" >"$root/ready"
echo "make_root: $count arm64 packages, fetched in $((fetched - start)) s," \
  "unpacked in $((SECONDS - fetched)) s into $root"
