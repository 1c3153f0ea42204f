#!/usr/bin/env bash
# The filter in melt with its `threads` property unset (one call a frame)
# and 0 (the frame cut into a band per slice thread, as Shotcut's panels ask
# for), against melt with no filter, at 1920x1080 and 3840x2160: a colour
# producer makes RGBA frames, the null consumer drains them with one worker
# and no frame dropping, and each run's wall time per frame is measured (with
# melt's start, under a tenth of a run); the methods take turns in every
# round. Writes RESULTS_DIR/melt-slices.csv
# (round,size,method,ms_per_frame) and prints, per size, the medians and how
# much faster the filter's own share (the run's time less the unfiltered
# run's) is in slices.
# Usage: bench-melt-slices.sh PLUGIN_DIR RESULTS_DIR
#   PLUGIN_DIR holds vexelchroma.so. MELT_ROUNDS (default 5) and
#   MELT_SECONDS (about how long one run lasts, default 1) change the length
#   (about 2 minutes by default).
set -euo pipefail
plugin=$(cd "$1" && pwd)
mkdir -p "$2"
res=$(cd "$2" && pwd)
rounds=${MELT_ROUNDS:-5}
seconds=${MELT_SECONDS:-1}
methods=(none unset threads0)
export FREI0R_PATH=$plugin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
melt -query filters >"$work/filters" 2>/dev/null
grep -qx '  - frei0r.vexelchroma' "$work/filters" ||
  { echo "bench-melt-slices: melt does not find frei0r.vexelchroma in $plugin" >&2; exit 1; }

# run SIZE FRAMES METHOD: milliseconds per frame of one melt run.
run() {
  local w=${1%x*} h=${1#*x} filter=() start end
  printf '%s\n' description=bench frame_rate_num=25 frame_rate_den=1 "width=$w" "height=$h" \
    progressive=1 sample_aspect_num=1 sample_aspect_den=1 display_aspect_num=16 \
    display_aspect_den=9 colorspace=709 >"$work/profile"
  case $3 in
    unset) filter=(-filter frei0r.vexelchroma channel=0.5) ;;
    threads0) filter=(-filter frei0r.vexelchroma channel=0.5 threads=0) ;;
  esac
  start=$(date +%s%N)
  melt -quiet -profile "$work/profile" color:#ff6090c0 out=$(($2 - 1)) mlt_image_format=rgba \
    "${filter[@]}" -consumer null real_time=-1 mlt_image_format=rgba terminate_on_pause=1
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v n="$2" 'BEGIN { printf "%.3f\n", ns / 1e6 / n }'
}

{
  echo "# cpu: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) logical processors"
  echo "# load_before: $(uptime | sed 's/.*load average: //')"
  echo "# rounds: $rounds"
  echo "round,size,method,ms_per_frame"
  for size in 1920x1080 3840x2160; do
    # Frames for about $seconds seconds a run, from the time a frame takes
    # past melt's start (the difference of two short runs).
    short=$(run "$size" 20 unset) long=$(run "$size" 60 unset)
    frames=$(awk -v s="$seconds" -v a="$short" -v b="$long" 'BEGIN {
      p = (b * 60 - a * 20) / 40; n = p > 0 ? int(s * 1000 / p) : 1000
      print (n < 60 ? 60 : (n > 5000 ? 5000 : n)) }')
    for ((r = 1; r <= rounds; r++)); do
      for ((i = 0; i < ${#methods[@]}; i++)); do
        m=${methods[$(((i + r) % ${#methods[@]}))]}
        echo "$r,$size,$m,$(run "$size" "$frames" "$m")"
      done
    done
  done
  echo "# load_after: $(uptime | sed 's/.*load average: //')"
} >"$res/melt-slices.csv"

# Medians per size and method; the filter's share is a run's median less
# the unfiltered median.
awk -F, '!/^#/ && NR > 1 && $1 != "round" { t[$2 "," $3] = t[$2 "," $3] " " $4; sizes[$2] = 1 }
  function median(list,   a, n, i, j, x) {
    n = split(list, a, " ")
    for (i = 2; i <= n; ++i) { x = a[i]; for (j = i - 1; j > 0 && a[j] > x; --j) a[j + 1] = a[j]; a[j + 1] = x }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  END {
    for (s in sizes) {
      none = median(t[s ",none"]); one = median(t[s ",unset"]); sliced = median(t[s ",threads0"])
      printf "bench-melt-slices: %s, ms a frame: no filter %.3f, threads unset %.3f, threads=0 %.3f; ", s, none, one, sliced
      if (sliced - none > 0) printf "the filter'"'"'s share %.2fx as fast in slices\n", (one - none) / (sliced - none)
      else printf "the filter'"'"'s share too small to compare\n"
    }
  }' "$res/melt-slices.csv"
echo "bench-melt-slices: wrote $res/melt-slices.csv"
