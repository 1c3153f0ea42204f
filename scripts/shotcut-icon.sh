#!/usr/bin/env bash
# Draws Shotcut's icon for the filter with the filter itself:
#   scripts/shotcut-icon.sh PLUGIN_DIR OUT.png
# ffmpeg's test pattern through vexelchroma.so (found in PLUGIN_DIR) three
# times, keeping red, green and blue, side by side in thirds of 200x200, the
# size of Shotcut's own icons. The frames are 208 wide, as ffmpeg hands
# frei0r filters whole frames only at widths that are a multiple of 16.
# packaging/shotcut/vexelchroma/icon.png is its output for the built plug-in
# (make frei0r; scripts/shotcut-icon.sh build/frei0r/frei0r OUT.png).
set -euo pipefail
dir=$(cd "$1" && pwd) out=$2
keep() { echo "frei0r=filter_name=vexelchroma:filter_params=$1"; }
FREI0R_PATH=$dir ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=size=208x200:rate=1" \
  -frames:v 1 -filter_complex "[0]format=rgba,split=3[r][g][b];
    [r]$(keep 0),crop=67:200:0:0[r1]; [g]$(keep 0.5),crop=66:200:67:0[g1];
    [b]$(keep 1),crop=67:200:133:0[b1]; [r1][g1][b1]hstack=3,format=rgb24" \
  -bitexact -f image2 -c:v png "$out"
