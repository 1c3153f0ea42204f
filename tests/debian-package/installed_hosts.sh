#!/usr/bin/env bash
# The Debian package on this system: installed with dpkg -i, the filter is
# found by ffmpeg, GStreamer and MLT with no FREI0R_PATH, one frame through
# each equals lutrgb's for every channel (GStreamer and MLT at a width that is
# not a multiple of 16 too), and dpkg -r leaves none of its files. However
# the test ends the machine is left as it was: the package removed, or a
# copy that was installed before put back. It changes the system, so ctest
# runs it alone.
#   installed_hosts.sh DEB WORK_DIR
set -uo pipefail
. "$(dirname "$0")/../frei0r/rgba_frames.sh"  # make_input, lut_for
deb=$(realpath "$1") work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

missing=()
for tool in dpkg ffmpeg gst-launch-1.0 gst-inspect-1.0 melt; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "FAIL: cannot check the package in its hosts: ${missing[*]} not installed (scripts/install-deps.sh)" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then sudo=(); elif sudo -n true 2>/dev/null; then sudo=(sudo -n); else
  echo "FAIL: installing the package needs root or password-less sudo" >&2
  exit 1
fi
package=$(dpkg-deb -f "$deb" Package)
# ctest runs this test alone in one tree; other trees on this machine wait
# here for the system's package to be theirs.
exec 8>"${TMPDIR:-/tmp}/vexelchroma-package-test.lock"
flock -w 240 8 || { echo "FAIL: another tree's package test held the lock for 240 s" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; }
# A copy installed before the test (a user's) is repacked as it is and put
# back at the end; absent, the package is left absent.
kept= kept_version=
if installed; then
  command -v dpkg-repack >/dev/null ||
    { echo "FAIL: $package is installed and dpkg-repack, which keeps it, is not (scripts/install-deps.sh)" >&2; exit 1; }
  kept_version=$(dpkg-query -W -f='${Version}' "$package")
  mkdir kept && (cd kept && "${sudo[@]}" dpkg-repack "$package") >repack.log 2>&1 &&
    kept=$(ls "$PWD"/kept/*.deb 2>/dev/null) ||
    { echo "FAIL: could not repack the installed $package: $(tail -5 repack.log)" >&2; exit 1; }
  echo "package: $package $kept_version was installed; kept as $kept, reinstalled at the end"
fi
unset FREI0R_PATH
# GStreamer's registry cache of its own, so that it scans the plug-ins anew.
export GST_REGISTRY=$work/gst-registry.bin

files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's#^\./#/#; /[^/]$/p')
remove() { "${sudo[@]}" dpkg -r "$package" >remove.log 2>&1; }
restore() { [ -z "$kept" ] || "${sudo[@]}" dpkg -i "$kept" >restore.log 2>&1; }
trap 'remove; restore' EXIT
if ! "${sudo[@]}" dpkg -i "$deb" >install.log 2>&1; then
  echo "FAIL: dpkg -i $deb failed: $(tail -5 install.log)" >&2
  exit 1
fi
for f in $files; do [ -f "$f" ] || fail "installed, expected $f, which is missing"; done

ffmpeg -hide_banner -h filter=frei0r >/dev/null 2>&1 || fail "ffmpeg has no frei0r filter"
gst-inspect-1.0 frei0r-filter-vexelchroma >gst-inspect.txt 2>&1 ||
  fail "gst-inspect-1.0 does not find frei0r-filter-vexelchroma: $(head -3 gst-inspect.txt)"
melt -query filters >melt-filters.txt 2>/dev/null
grep -qx '  - frei0r.vexelchroma' melt-filters.txt ||
  fail "melt -query filters does not list frei0r.vexelchroma"

profile() {  # WIDTH HEIGHT: an MLT profile of that frame size
  printf '%s\n' description=test frame_rate_num=25 frame_rate_den=1 "width=$1" "height=$2" \
    progressive=1 sample_aspect_num=1 sample_aspect_den=1 "display_aspect_num=$1" \
    "display_aspect_den=$2" colorspace=601 >"profile-$1x$2"
}
# run HOST SIZE VALUE OUT: the frames of in-SIZE.rgba through the host's
# frei0r filter with the parameter VALUE, as raw RGBA into OUT.
run() {
  local host=$1 size=$2 value=$3 out=$4 w=${2%x*} h=${2#*x}
  case $host in
    ffmpeg)
      ff -f rawvideo -pix_fmt rgba -video_size "$size" -framerate 25 -i "in-$size.rgba" \
        -vf "frei0r=filter_name=vexelchroma:filter_params=$value" -f rawvideo -pix_fmt rgba "$out" ;;
    gstreamer)
      gst-launch-1.0 -q filesrc location="in-$size.rgba" ! \
        rawvideoparse format=rgba width="$w" height="$h" framerate=25/1 ! \
        frei0r-filter-vexelchroma channel="$value" ! filesink location="$out" ;;
    mlt)
      [ -f "profile-$size" ] || profile "$w" "$h"
      ff -f rawvideo -pix_fmt rgba -video_size "$size" -framerate 25 -i "in-$size.rgba" \
        -c:v rawvideo -pix_fmt rgba "in-$size.nut" &&
      melt -quiet -profile "$PWD/profile-$size" "in-$size.nut" \
        -filter frei0r.vexelchroma channel="$value" \
        -consumer "avformat:$out" f=rawvideo vcodec=rawvideo pix_fmt=rgba an=1 ;;
  esac
}
# check HOST SIZE VALUE CHANNEL: the host's frames equal lutrgb's keeping
# CHANNEL. melt ends its clip a frame early, so its frames are a prefix of
# the input's (at least one).
check() {
  local host=$1 size=$2 value=$3 channel=$4 frame got want
  frame=$((${size%x*} * ${size#*x} * 4))
  got=$host-$size-$value.rgba want=want-$size-$channel.rgba
  [ -f "$want" ] || ff -f rawvideo -pix_fmt rgba -video_size "$size" -framerate 25 \
    -i "in-$size.rgba" -vf "lutrgb=$(lut_for "$channel")" -f rawvideo -pix_fmt rgba "$want"
  if ! run "$host" "$size" "$value" "$got" >"$got.log" 2>&1; then
    fail "$host, $size, channel=$value: the host failed: $(head -3 "$got.log")"
    return
  fi
  local n
  n=$(stat -c %s "$got")
  if [ "$n" -lt "$frame" ] || [ $((n % frame)) -ne 0 ] || { [ "$host" != mlt ] &&
       [ "$n" -ne "$(stat -c %s "$want")" ]; }; then
    fail "$host, $size, channel=$value: expected $(($(stat -c %s "$want") / frame)) frames of $frame bytes, got $n bytes"
  elif ! cmp -s -n "$n" "$got" "$want"; then
    fail "$host, $size, channel=$value: expected lutrgb's $channel frames, got other bytes ($(cmp -n "$n" "$got" "$want" 2>&1 | head -1))"
  fi
}

# ffmpeg pads RGBA rows to 64 bytes: widths a multiple of 16 only (README).
for size in 336x181 322x241; do
  make_input "$size" 2 "in-$size.rgba" || { echo "FAIL: could not make the $size input" >&2; exit 1; }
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

trap - EXIT
remove || fail "dpkg -r $package failed: $(tail -5 remove.log)"
for f in $files; do [ ! -e "$f" ] || fail "removed, expected no $f, which is still there"; done
installed && fail "dpkg -r left $package installed"
if [ -n "$kept" ]; then
  restore || fail "reinstalling the kept $package failed: $(tail -5 restore.log)"
  got=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null)
  installed && [ "$got" = "$kept_version" ] ||
    fail "expected the kept $package $kept_version installed again, got '$got'"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "package: installed and removed; ffmpeg, GStreamer and MLT find it and equal lutrgb"
