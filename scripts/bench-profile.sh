#!/usr/bin/env bash
# callgrind's exact instruction counts per frame byte for every method of the
# native bench, inside its timed loop only (--profile mode, --toggle-collect),
# as CSV on stdout (method,source,frame_bytes,frames,instructions_per_byte);
# scripts/bench-report.py renders it. These counts do not depend on the
# machine's load.
# Usage: bench-profile.sh NATIVE_BENCH_PROGRAM WORK_DIR
set -euo pipefail
bench=$1
work=$2
mkdir -p "$work"
size=1920x1080
frames=4

echo "# size: $size"
echo "method,source,frame_bytes,frames,instructions_per_byte"
for m in $("$bench" --list); do
  for src in aligned unaligned; do
    mask=distinct
    case $m in memcpy | copy) mask=none ;; esac
    out=$work/callgrind.$m.$src
    valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
      '--toggle-collect=*ProfileFrames*' "$bench" --profile "$m" "$size" "$src" "$mask" "$frames" \
      >"$out.log" 2>&1
    ir=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out.log")
    bytes=$(sed -n 's/.* frames of \([0-9]*\) bytes.*/\1/p' "$out.log")
    if [ -z "$ir" ] || [ -z "$bytes" ]; then
      echo "bench-profile: no count for $m ($src); see $out.log" >&2
      exit 1
    fi
    awk -v m="$m" -v s="$src" -v ir="$ir" -v b="$bytes" -v f="$frames" \
      'BEGIN { printf "%s,%s,%d,%d,%.3f\n", m, s, b, f, ir / (b * f) }'
  done
done
