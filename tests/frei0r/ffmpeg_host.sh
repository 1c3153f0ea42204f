#!/usr/bin/env bash
# vexelchroma.so inside ffmpeg's frei0r filter: every frame's checksum must
# equal lutrgb's keeping the expected channel.
#   ffmpeg_host.sh PLUGIN_DIR WORK_DIR
# The width is a multiple of 16: this ffmpeg pads RGBA rows to 64 bytes and
# frei0r has no row step (see the README's frei0r section).
set -uo pipefail
plugin_dir=$1 work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
export FREI0R_PATH=$plugin_dir

size=336x181 frames=12
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

# One RGBA input for both filters, read back as raw RGBA so that neither
# path converts it; alpha varies over pixels and frames so that keeping it
# is checked too.
alpha="geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='mod(3*X+5*Y+17*N,256)'"
if ! ff -f lavfi -i "testsrc2=size=$size:rate=25,format=gbrap,$alpha" \
  -frames:v "$frames" -f rawvideo -pix_fmt rgba in.rgba; then
  echo "FAIL: could not make the input clip" >&2
  exit 1
fi
input=(-f rawvideo -pix_fmt rgba -video_size "$size" -framerate 25 -i in.rgba)

lut_for() {  # channel -> lutrgb keeping it (alpha is kept by default)
  case $1 in red) echo "g=0:b=0" ;; green) echo "r=0:b=0" ;; blue) echo "r=0:g=0" ;; esac
}
for channel in red green blue; do
  ff "${input[@]}" -vf "lutrgb=$(lut_for $channel)" -f framemd5 -pix_fmt rgba "want-$channel.md5" ||
    fail "lutrgb for $channel did not run"
done

# value passed to the plug-in, channel expected
cases=(
  "0 red" "0.5 green" "1 blue"
  "-1 red" "0.3 green" "0.74 green" "0.76 blue" "2 blue"
)
for c in "${cases[@]}"; do
  read -r value channel <<<"$c"
  got=got-$value.md5
  if ! ff "${input[@]}" -vf "frei0r=filter_name=vexelchroma:filter_params=$value" \
    -f framemd5 -pix_fmt rgba "$got" 2>err.txt; then
    fail "channel=$value: ffmpeg failed: $(head -5 err.txt)"
    continue
  fi
  # Frame lines only: the header names the filter graph's source.
  if ! diff <(grep -v '^#' "want-$channel.md5") <(grep -v '^#' "$got") >diff.txt; then
    fail "channel=$value: expected lutrgb's $channel frames, got other checksums:
$(head -6 diff.txt)"
  elif [ "$(grep -vc '^#' "$got")" -ne "$frames" ]; then
    fail "channel=$value: expected $frames frames, got $(grep -vc '^#' "$got")"
  fi
done

# No parameter given: the default, red.
ff "${input[@]}" -vf "frei0r=filter_name=vexelchroma" -f framemd5 -pix_fmt rgba got-default.md5 ||
  fail "no parameter: ffmpeg failed"
diff -q <(grep -v '^#' want-red.md5) <(grep -v '^#' got-default.md5) >/dev/null ||
  fail "no parameter: expected lutrgb's red frames, got other checksums"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "ffmpeg frei0r host: all cases equal lutrgb"
