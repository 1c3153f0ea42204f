#!/usr/bin/env bash
# `make demo`: builds the DLL and vexelhost, makes a short clip with ffmpeg's
# built-in test source, runs it through vexelhost once per channel and writes
# out/demo.png (a frame of the clip and the three results side by side) and
# out/demo-green.mp4. DEMO_BUILD_DIR picks the Windows tree (default build/win32).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${DEMO_BUILD_DIR:-build/win32}
size=640x360
rate=30
frames=90
shown=45  # the frame in the picture
work=$build/demo

if [ "${1:-}" = --run-host ]; then
  # Inside with-display.sh: a Wine prefix and a running wineserver.
  for channel in red green blue; do
    echo "demo: vexelhost --channel $channel"
    cmake/wine-run.sh "$build/vexelhost.exe" --size "$size" --channel "$channel" - - \
      <"$work/clip.raw" >"$work/$channel.raw"
  done
  exit 0
fi

scripts/install-deps.sh
cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" --target vexelhost
rm -rf "$work"
mkdir -p "$work" out

. tests/support/ffmpeg.sh  # ff
echo "demo: test clip, $frames frames of $size"
ff -f lavfi -i "testsrc=size=$size:rate=$rate" -frames:v "$frames" -f rawvideo -pix_fmt bgr24 \
  "$work/clip.raw"
scripts/with-display.sh "$build/wineprefix" "$root/scripts/demo.sh" --run-host

still() {  # raw clip -> png of the shown frame
  ff -f rawvideo -pix_fmt bgr24 -s "$size" -i "$1" -vf "select=eq(n\,$shown)" -frames:v 1 "$2"
}
still "$work/clip.raw" "$work/original.png"
for channel in red green blue; do still "$work/$channel.raw" "$work/$channel.png"; done

# Written under temporary names and renamed: a failed run leaves no half file.
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
montage -font "$font" -pointsize 20 -background white -fill black \
  -label original "$work/original.png" -label "red kept" "$work/red.png" \
  -label "green kept" "$work/green.png" -label "blue kept" "$work/blue.png" \
  -tile 4x1 -geometry +6+6 "$work/demo.png"
mv "$work/demo.png" out/demo.png
ff -f rawvideo -pix_fmt bgr24 -s "$size" -r "$rate" -i "$work/green.raw" \
  -c:v libx264 -pix_fmt yuv420p -movflags +faststart -f mp4 "$work/demo-green.mp4"
mv "$work/demo-green.mp4" out/demo-green.mp4
echo "demo: wrote out/demo.png and out/demo-green.mp4"
