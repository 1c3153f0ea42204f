#!/usr/bin/env bash
# vexelhost between two pipes at 1920x1080, against a one-thread pass-through
# built with the same toolchain and against ffmpeg's lutrgb: one producer
# feeds each filter the same frames from memory, one consumer drains it and
# times it from its first byte to the end; the methods take turns in every
# round. Writes RESULTS_DIR/pipe.csv (round,method,frames_per_second).
# Usage: bench-pipe.sh WIN32_DIR NATIVE_DIR RESULTS_DIR
#   WIN32_DIR holds vexelhost.exe and vx_passthrough.exe, NATIVE_DIR
#   vx_pipe_source and vx_pipe_sink. Needs a running wineserver for
#   WINEPREFIX (scripts/with-display.sh). PIPE_ROUNDS and PIPE_REPEATS
#   (passes over the distinct frames per run) change the length;
#   PIPE_OTHER_VEXELHOSTS="DIR/NAME.exe ..." (beside Vexelchroma.dll) adds
#   those builds as methods NAME, to compare builds in the same rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win32=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
mkdir -p "$3"
res=$(cd "$3" && pwd)
size=1920x1080
frame=$((1920 * 1080 * 3))
distinct=8
rounds=${PIPE_ROUNDS:-7}
repeats=${PIPE_REPEATS:-40}
methods=(vexelhost passthrough passthrough-frame lutrgb)
declare -A others=()
for exe in ${PIPE_OTHER_VEXELHOSTS:-}; do
  others[$(basename "$exe" .exe)]=$exe
  methods+=("$(basename "$exe" .exe)")
done
frames=$res/pipe-frames.raw

ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v $distinct \
  -f rawvideo -pix_fmt bgr24 "$frames"

filter() {
  case $1 in
    # Keeps green, as lutrgb below does.
    vexelhost) "$root/cmake/wine-run.sh" "$win32/vexelhost.exe" --size $size --channel green - - 2>/dev/null ;;
    passthrough) "$root/cmake/wine-run.sh" "$win32/vx_passthrough.exe" 65536 ;;
    passthrough-frame) "$root/cmake/wine-run.sh" "$win32/vx_passthrough.exe" $frame ;;
    lutrgb)
      ffmpeg -nostdin -loglevel error -f rawvideo -pix_fmt bgr24 -s $size -i - -vf lutrgb=r=0:b=0 \
        -f rawvideo -pix_fmt bgr24 -
      ;;
    *) "$root/cmake/wine-run.sh" "${others[$1]}" --size $size --channel green - - 2>/dev/null ;;
  esac
}

# One run of a method: its frames per second, after checking that every
# byte came through. A run that fails is tried once more (a Wine start can
# fail on a loaded machine); a second failure ends the benchmark.
run() {
  local total bytes seconds try
  for try in 1 2; do
    read -r total bytes seconds < <("$native/vx_pipe_source" "$frames" "$1" | filter "$2" | "$native/vx_pipe_sink")
    if [ "$total" = $((distinct * $1 * frame)) ]; then
      awk -v b="$bytes" -v s="$seconds" -v f=$frame 'BEGIN { printf "%.2f\n", b / f / s }'
      return
    fi
    echo "bench-pipe: $2 passed ${total:-no} bytes on, expected $((distinct * $1 * frame)) (try $try)" >&2
  done
  exit 1
}

for m in "${methods[@]}"; do run 1 "$m" >/dev/null; done  # warm the prefix and the caches
{
  echo "# size: $size"
  echo "# frames_per_run: $((distinct * repeats)) ($distinct distinct)"
  echo "# rounds: $rounds"
  echo "round,method,frames_per_second"
  for ((r = 1; r <= rounds; r++)); do
    # Each round starts with another method, so none always runs first.
    for ((i = 0; i < ${#methods[@]}; i++)); do
      m=${methods[$(((i + r) % ${#methods[@]}))]}
      echo "$r,$m,$(run "$repeats" "$m")"
    done
  done
} >"$res/pipe.csv"
echo "bench-pipe: wrote $res/pipe.csv"
