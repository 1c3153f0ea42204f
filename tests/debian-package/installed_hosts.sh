#!/usr/bin/env bash
# The Debian package on this system: installed with dpkg -i, the filter is
# found by ffmpeg, GStreamer and MLT with no FREI0R_PATH, one frame through
# each equals lutrgb's for every channel (GStreamer and MLT at a width that is
# not a multiple of 16 too), and dpkg -r leaves none of its files. All of it
# runs in a private copy of the system (private_system.sh): dpkg installs
# into overlays that vanish with the test however it ends, so a copy the
# user installed is never touched, and other tests of this machine see the
# system as it is.
#   installed_hosts.sh DEB WORK_DIR
set -uo pipefail
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
. "$here/host_frames.sh"  # input_frames, make_input, check
. "$here/../support/failures.sh"  # fail, $failures
deb=$(realpath "$1") work=$(realpath -m "$2")
if [ "${VX_PRIVATE_SYSTEM:-}" != "$work/private" ]; then
  missing=()
  for tool in dpkg ffmpeg gst-launch-1.0 gst-inspect-1.0 melt unshare setpriv; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if [ ${#missing[@]} -ne 0 ]; then
    echo "FAIL: cannot check the package in its hosts: ${missing[*]} not installed (scripts/install-deps.sh)" >&2
    exit 1
  fi
  rm -rf "$work" && mkdir -p "$work" || exit 1
  exec bash "$here/private_system.sh" "$work/private" bash "$here/installed_hosts.sh" "$@"
fi
cd "$work" || exit 1
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo -n); fi
package=$(dpkg-deb -f "$deb" Package)
installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; }
if installed; then
  echo "package: $package $(dpkg-query -W -f='${Version}' "$package") is installed; ours goes over it in the private copy"
fi
unset FREI0R_PATH
# A home and a temporary folder of the test's own, and GStreamer's registry
# cache, so that it scans the plug-ins anew.
export HOME=$work/home XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work/tmp
export GST_REGISTRY=$work/gst-registry.bin
mkdir -p "$HOME" "$TMPDIR"

files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's#^\./#/#; /[^/]$/p')
if ! "${sudo[@]}" dpkg -i "$deb" >install.log 2>&1; then
  echo "FAIL: dpkg -i $deb failed: $(tail -5 install.log)" >&2
  exit 1
fi
for f in $files; do [ -f "$f" ] || fail "installed, expected $f, which is missing"; done
echo "package: $package installed in a private copy of the system ($VX_PRIVATE_SYSTEM)"

ffmpeg -hide_banner -h filter=frei0r >/dev/null 2>&1 || fail "ffmpeg has no frei0r filter"
gst-inspect-1.0 frei0r-filter-vexelchroma >gst-inspect.txt 2>&1 ||
  fail "gst-inspect-1.0 does not find frei0r-filter-vexelchroma: $(head -3 gst-inspect.txt)"
melt -query filters >melt-filters.txt 2>/dev/null
grep -qx '  - frei0r.vexelchroma' melt-filters.txt ||
  fail "melt -query filters does not list frei0r.vexelchroma"

# ffmpeg pads RGBA rows to 64 bytes: widths a multiple of 16 only (docs/frei0r.md).
for size in 336x181 322x241; do
  make_input "$size" "$input_frames" "in-$size.rgba" || { echo "FAIL: could not make the $size input" >&2; exit 1; }
done
# host size value channel-expected
cases=(
  "ffmpeg 336x181 0 red" "ffmpeg 336x181 0.5 green" "ffmpeg 336x181 1 blue" "ffmpeg 336x181 2 blue"
  "gstreamer 336x181 0 red" "gstreamer 336x181 0.5 green" "gstreamer 336x181 1 blue"
  "gstreamer 322x241 0 red" "gstreamer 322x241 0.5 green" "gstreamer 322x241 1 blue"
  "mlt 336x181 0 red" "mlt 336x181 0.5 green" "mlt 336x181 1 blue"
  "mlt 322x241 0 red" "mlt 322x241 0.5 green" "mlt 322x241 1 blue"
  # Out of range: GStreamer refuses a value outside 0-1 and keeps the
  # default; MLT passes it on (nearest channel) and reads text as 0.
  "gstreamer 322x241 2 red" "mlt 322x241 2 blue" "mlt 322x241 abc red"
)
for c in "${cases[@]}"; do
  read -r host size value channel <<<"$c"
  check "$host" "$size" "$value" "$channel"
done
grep -q "out of range for property 'channel'" gstreamer-322x241-2.rgba.log ||
  fail "gstreamer, channel=2: expected a warning about the value, got: $(head -3 gstreamer-322x241-2.rgba.log)"

"${sudo[@]}" dpkg -r "$package" >remove.log 2>&1 || fail "dpkg -r $package failed: $(tail -5 remove.log)"
for f in $files; do [ ! -e "$f" ] || fail "removed, expected no $f, which is still there"; done
installed && fail "dpkg -r left $package installed"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "package: installed and removed; ffmpeg, GStreamer and MLT find it and equal lutrgb"
