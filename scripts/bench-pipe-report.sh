#!/usr/bin/env bash
# The pipe benchmark's section of docs/benchmarks.md, as Markdown on stdout.
# Usage: bench-pipe-report.sh RESULTS_DIR   (reads pipe.csv from bench-pipe.sh)
set -euo pipefail
csv=$1/pipe.csv
meta() { sed -n "s/^# $1: //p" "$csv"; }
frames_per_run=$(meta frames_per_run | cut -d' ' -f1)
rounds=$(meta rounds)

# method median best ratio-median ratio-min ratio-max, ratios per round to the pass-through.
figures=$(grep -v '^#' "$csv" | tail -n +2 | awk -F, '
  { fps[$2, $1] = $3; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } if ($1 > rounds) rounds = $1 }
  function median(a, k,    i, j, t) {
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  END {
    for (i = 1; i <= n; i++) {
      m = order[i]; best = 0; lo = 1e9; hi = 0
      for (r = 1; r <= rounds; r++) {
        v[r] = fps[m, r]; q[r] = fps[m, r] / fps["passthrough", r]
        if (v[r] > best) best = v[r]; if (q[r] < lo) lo = q[r]; if (q[r] > hi) hi = q[r]
      }
      printf "%s %.1f %.1f %.2f %.2f %.2f\n", m, median(v, rounds), best, median(q, rounds), lo, hi
    }
  }')
field() { awk -v m="$1" -v k="$2" '$1 == m { print $k }' <<<"$figures"; }
name_of() {
  case $1 in
    vexelhost) echo "vexelhost (the DLL's \`Process\`, green kept)" ;;
    passthrough) echo "pass-through, 64 KiB blocks" ;;
    passthrough-frame) echo "pass-through, one-frame blocks" ;;
    lutrgb) echo "ffmpeg \`lutrgb\` (green kept)" ;;
    *) echo "$1" ;;
  esac
}
ratio=$(field vexelhost 4)
verdict() { awk -v r="$1" 'BEGIN { print (r >= 1.0 ? "met" : "**missed**") }'; }
# Against the pass-through with frame blocks, within each round as well.
ratio_frame=$(grep -v '^#' "$csv" | tail -n +2 | awk -F, '
  { fps[$2, $1] = $3; if ($1 > n) n = $1 }
  END {
    for (r = 1; r <= n; r++) q[r] = fps["vexelhost", r] / fps["passthrough-frame", r]
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (q[j] < q[i]) { t = q[i]; q[i] = q[j]; q[j] = t }
    printf "%.2f\n", n % 2 ? q[(n + 1) / 2] : (q[n / 2] + q[n / 2 + 1]) / 2
  }')

cat <<EOF
## vexelhost between two pipes (1920×1080)

\`source | filter | sink\` for each filter on the same frames: \`vx_pipe_source\` (native) holds 8 frames of
ffmpeg's \`testsrc2\` in memory and writes them over and over, 64 KiB per write, into a pipe; the filter
reads that pipe and writes a second one, which \`vx_pipe_sink\` (native) drains 64 KiB per read, timing from
its first byte to the end so that no program's start-up counts. Each run passes $frames_per_run frames
($(awk -v n="$frames_per_run" 'BEGIN { printf "%.1f", n * 1920 * 1080 * 3 / 1e9 }') GB); $rounds rounds, every method once per round, each round starting with another one. Pipes
have Linux's default capacity, 64 KiB. scripts/bench-pipe.sh.

- **vexelhost**: \`vexelhost.exe --size 1920x1080 --channel green - -\` under Wine with the real DLL: a reader
  thread, \`Process\` on the main thread and a writer thread around a ring of frame buffers.
- **pass-through**: \`vx_passthrough.exe\`, one thread that only copies stdin to stdout with \`fread\` and
  \`fwrite\` through msvcrt, built with vexelhost's toolchain and flags; with 64 KiB blocks (what a pipe
  holds; the baseline of the target) and with blocks of one frame, as a host reading a frame at a time.
- **ffmpeg \`lutrgb\`**: \`ffmpeg -f rawvideo ... -vf lutrgb=r=0:b=0\`, native, its default threads.

Ratios are taken within each round, against the 64 KiB pass-through of that round; the median and the
range over the rounds are shown.

| filter | frames/s, median | fastest round | ratio to pass-through | range |
|---|---:|---:|---:|---|
$(for m in vexelhost passthrough passthrough-frame lutrgb; do
  [ -n "$(field "$m" 2)" ] || continue
  printf '| %s | %s | %s | %s× | %s–%s |\n' "$(name_of "$m")" "$(field "$m" 2)" "$(field "$m" 3)" \
    "$(field "$m" 4)" "$(field "$m" 5)" "$(field "$m" 6)"
done)

Target: vexelhost at 1920×1080 between two pipes at least as fast as a one-thread pass-through (ratio
≥ 1.0): against 64 KiB blocks **$ratio×**, $(verdict "$ratio"); against one-frame blocks **$ratio_frame×**,
$(verdict "$ratio_frame").
EOF
