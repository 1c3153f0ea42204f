#!/usr/bin/env bash
# vexelchroma.so in melt with the filter's `threads` property, which makes
# MLT cut each frame into bands and run them on its slice threads at once
# (tests/frei0r/slices_test.c reproduces how): every frame must equal
# lutrgb's keeping the channel, with the property unset, 0 (one band per
# slice thread) and 1 to 16. MLT_SLICES_COUNT=16 gives MLT 16 slice threads
# on any machine, so that no count is cut down to the processors'.
#   melt_slices.sh PLUGIN_DIR WORK_DIR
set -uo pipefail
. "$(dirname "$0")/rgba_frames.sh"  # ff, make_input, lut_for
. "$(dirname "${BASH_SOURCE[0]}")/../support/failures.sh"  # fail, $failures
. "$(dirname "${BASH_SOURCE[0]}")/../support/melt.sh"  # melt_render
plugin_dir=$(realpath "$1") work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
command -v melt >/dev/null ||
  { echo "FAIL: cannot run this check: melt not installed (scripts/install-deps.sh)" >&2; exit 1; }
export FREI0R_PATH=$plugin_dir MLT_SLICES_COUNT=16
frames=3

# Widths that are not multiples of 16. 180 rows divide into 1 to 6, 9, 10,
# 12 and 15 bands, and MLT lowers the other counts to the next of those; 720
# into 16; 181, a prime, into one alone.
# size value channel threads...
cases=("330x180 0.5 green unset 0 $(seq -s ' ' 16)" "1001x720 1 blue 0 7 16" "17x181 0 red 0 16")
for c in "${cases[@]}"; do
  read -r size value channel counts <<<"$c"
  w=${size%x*} h=${size#*x} frame=$((${size%x*} * ${size#*x} * 4))
  printf '%s\n' description=test frame_rate_num=25 frame_rate_den=1 "width=$w" "height=$h" \
    progressive=1 sample_aspect_num=1 sample_aspect_den=1 "display_aspect_num=$w" \
    "display_aspect_den=$h" colorspace=601 >"profile-$size"
  { make_input "$size" "$frames" "in-$size.rgba" &&
    ff -f rawvideo -pix_fmt rgba -video_size "$size" -framerate 25 -i "in-$size.rgba" \
      -c:v rawvideo -pix_fmt rgba "in-$size.nut" &&
    ff -f rawvideo -pix_fmt rgba -video_size "$size" -framerate 25 -i "in-$size.rgba" \
      -vf "lutrgb=$(lut_for "$channel")" -f rawvideo -pix_fmt rgba "want-$size.rgba"; } ||
    { fail "$size: could not make the input"; continue; }
  for threads in $counts; do
    got=got-$size-$threads.rgba setting=()
    [ "$threads" = unset ] || setting=("threads=$threads")
    # One worker and no frame dropping: every frame is rendered.
    if ! melt_render "$got" melt -quiet -profile "$PWD/profile-$size" "in-$size.nut" \
         -filter frei0r.vexelchroma channel="$value" "${setting[@]}" \
         -consumer "avformat:$got" f=rawvideo vcodec=rawvideo pix_fmt=rgba an=1 real_time=-1 \
         >"$got.log" 2>&1; then
      fail "$size, threads=$threads: melt failed: $(head -3 "$got.log")"
      continue
    fi
    # melt ends its clip a frame early: its frames are a prefix of the input's.
    n=$(stat -c %s "$got")
    if [ "$n" -lt "$frame" ] || [ $((n % frame)) -ne 0 ]; then
      fail "$size, threads=$threads: expected whole frames of $frame bytes, got $n bytes"
    elif ! cmp -s -n "$n" "$got" "want-$size.rgba"; then
      fail "$size, threads=$threads: expected lutrgb's $channel frames, got other bytes ($(cmp -n "$n" "$got" "want-$size.rgba" 2>&1 | head -1))"
    fi
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "melt: ${#cases[@]} sizes, threads unset, 0 and 1 to 16, every frame lutrgb's (MLT_SLICES_COUNT=16)"
