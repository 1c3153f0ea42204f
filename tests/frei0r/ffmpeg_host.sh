#!/usr/bin/env bash
# vexelchroma.so inside ffmpeg's frei0r filter: every frame's checksum must
# equal lutrgb's keeping the expected channel.
#   ffmpeg_host.sh PLUGIN_DIR WORK_DIR
# The width is a multiple of 16: this ffmpeg pads RGBA rows to 64 bytes and
# frei0r has no row step (docs/frei0r.md, "Frame widths in ffmpeg").
set -uo pipefail
. "$(dirname "$0")/rgba_frames.sh"  # ff, make_input, lut_for
plugin_dir=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export FREI0R_PATH=$plugin_dir

size=336x181 frames=12
. "$(dirname "${BASH_SOURCE[0]}")/../support/failures.sh"  # fail, $failures

# Frame lines only: the header names the filter graph's source.
frame_sums() { grep -v '^#' "$1"; }

check() {  # size frames input value channel; value "" passes no parameter
  local size=$1 frames=$2 in=$3 value=$4 channel=$5 what
  local input=(-f rawvideo -pix_fmt rgba -video_size "$size" -framerate 25 -i "$in")
  local want=want-$size-$channel.md5 got=got-$size-${value:-none}.md5 filter=frei0r=filter_name=vexelchroma
  what="$size, channel=${value:-(none)}"
  [ -n "$value" ] && filter+=":filter_params=$value"
  if [ ! -f "$want" ]; then
    ff "${input[@]}" -vf "lutrgb=$(lut_for "$channel")" -f framemd5 -pix_fmt rgba "$want" ||
      { fail "$what: lutrgb did not run"; return; }
  fi
  if ! ff "${input[@]}" -vf "$filter" -f framemd5 -pix_fmt rgba "$got" 2>err.txt; then
    fail "$what: ffmpeg failed: $(head -5 err.txt)"
    return
  fi
  if ! diff <(frame_sums "$want") <(frame_sums "$got") >diff.txt; then
    fail "$what: expected lutrgb's $channel frames, got other checksums:
$(head -6 diff.txt)"
  elif [ "$(frame_sums "$got" | wc -l)" -ne "$frames" ]; then
    fail "$what: expected $frames frames, got $(frame_sums "$got" | wc -l)"
  fi
}

make_input "$size" "$frames" in.rgba || { echo "FAIL: could not make the input clip" >&2; exit 1; }
# value passed to the plug-in, channel expected; no parameter keeps the default
cases=(
  "0 red" "0.5 green" "1 blue"
  "-1 red" "0.3 green" "0.74 green" "0.76 blue" "2 blue"
)
for c in "${cases[@]}"; do
  read -r value channel <<<"$c"
  check "$size" "$frames" in.rgba "$value" "$channel"
done
check "$size" "$frames" in.rgba "" red

# A 4K frame (33 MB) is above half the last-level cache of most processors,
# so the vector form writes it with non-temporal stores.
make_input 3840x2160 2 big.rgba || { echo "FAIL: could not make the 4K clip" >&2; exit 1; }
check 3840x2160 2 big.rgba 0.5 green

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
rm -f in.rgba big.rgba
echo "ffmpeg frei0r host: all cases equal lutrgb"
