#!/usr/bin/env bash
# Turns one benchmark run into docs/benchmarks.md and docs/benchmarks.png.
# Usage: bench-report.sh RESULTS_DIR
#   RESULTS_DIR holds native.json (Google Benchmark), win32.csv (vx_bench_win32),
#   context.txt ("key: value" lines) and profile.md (from bench-profile.sh);
#   when present, win32-small.csv (vx_bench_win32 on small frames) adds the
#   per-call and in-cache sections, frei0r.json (vx_bench_frei0r) the frei0r one,
#   pipe.csv (bench-pipe.sh) the section on vexelhost between two pipes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
res=$(cd "$1" && pwd)
md=$root/docs/benchmarks.md
png=$root/docs/benchmarks.png
mkdir -p "$root/docs"

ctx() { sed -n "s/^$1: //p" "$res/context.txt" | head -1; }

# method size source mask gbps, from the medians of the native run: three-byte
# pixels in native.txt, four-byte pixels in native4.txt.
for group in frame frame4; do
  jq -r --arg g "$group/" '.benchmarks[] | select(.aggregate_name == "median")
         | select(.run_name | startswith($g))
         | (.run_name | split("/")) as $n
         | "\($n[1]) \($n[2]) \($n[3]) \($n[4]) \(.bytes_per_second / 1e9)"' \
    "$res/native.json" >"$res/native${group#frame}.txt"
done
# From a Windows-tree CSV: "method size source gbps ratio round_ratio ns" per
# method, and "pair size source median q1 q3 count" per pair.
win32_rows() { grep -v -e '^#' -e '^pair:' -e '^method,' "$1" | awk -F, '{print $1, $2, $3, $6, $7, $9, $4}'; }
win32_pairs() { sed -n 's/^pair://p' "$1" | tr ',' ' '; }
win32_rows "$res/win32.csv" >"$res/win32.txt"
win32_pairs "$res/win32.csv" >"$res/win32-pairs.txt"
if [ -f "$res/win32-small.csv" ]; then
  win32_rows "$res/win32-small.csv" >"$res/win32-small.txt"
fi

# method size gbps, from the medians of the frei0r run.
if [ -f "$res/frei0r.json" ]; then
  jq -r '.benchmarks[] | select(.aggregate_name == "median")
         | (.run_name | split("/")) as $n | "\($n[1]) \($n[2]) \(.bytes_per_second / 1e9)"' \
    "$res/frei0r.json" >"$res/frei0r.txt"
fi

sizes="320x240 640x480 1920x1080 3840x2160"
native_methods=$(jq -r '.context.methods' "$res/native.json" | sed 's/^memcpy //')
native4_methods=$(jq -r '.context.methods4' "$res/native.json" | sed 's/^memcpy //')
selected_native=$(jq -r '.context.selected_variant' "$res/native.json")
selected_win32=$(sed -n 's/^# selected_variant: //p' "$res/win32.csv")
sel_win32=$(sed -n 's/^# selected_form: //p' "$res/win32.csv")
pairs=$(sed -n 's/^# pairs: //p' "$res/win32.csv")
placements=$(sed -n 's/^# placements: //p' "$res/win32.csv")
min_frames=$(sed -n 's/^# min_frames_per_sample: //p' "$res/win32.csv")
form_of() {
  case "$1" in
    0) echo portable ;; 1) echo sse2 ;; 7) echo avx2 ;; 8) echo avx2-cached ;;
    9) echo avx2-streamed ;; *) echo sse3 ;;
  esac
}
sel_native=$(form_of "$selected_native")
repetitions=$(jq -r '.benchmarks[0].repetitions' "$res/native.json")
rounds=$(sed -n 's/^# rounds: //p' "$res/win32.csv")

native_table() {  # $1: mask kind, $2: results (native.txt or native4.txt), $3: methods
  awk -v mask="$1" -v sizes="$sizes" -v methods="$3" '
    { g[$1 "/" $2 "/" $3 "/" $4] = $5 }
    END {
      n = split(methods, m, " "); split(sizes, s, " ")
      printf "| size | source | memcpy GB/s |"
      for (i = 1; i <= n; i++) printf " %s |", m[i]
      printf "\n|---|---|---:|"
      for (i = 1; i <= n; i++) printf "---:|"
      printf "\n"
      for (j = 1; j <= 4; j++) for (a = 0; a < 2; a++) {
        src = a ? "unaligned" : "aligned"
        base = g["memcpy/" s[j] "/" src "/none"]
        printf "| %s | %s | %.1f |", s[j], src, base
        for (i = 1; i <= n; i++) {
          v = g[m[i] "/" s[j] "/" src "/" mask]
          printf " %.1f (%.2f×) |", v, v / base
        }
        printf "\n"
      }
    }' "$2"
}

# $1: the methods to show (an awk regular expression), $2: results, $3: sizes.
win32_table() {
  awk -v want="$1" -v sizes="${3:-$sizes}" '
    { g[$1 "/" $2 "/" $3] = $4; r[$1 "/" $2 "/" $3] = $5
      if ($1 ~ want && !($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END {
      k = split(sizes, s, " ")
      printf "| size | source | memcpy GB/s |"
      for (i = 1; i <= n; i++) printf " %s |", order[i]
      printf "\n|---|---|---:|"
      for (i = 1; i <= n; i++) printf "---:|"
      printf "\n"
      for (j = 1; j <= k; j++) for (a = 0; a < 2; a++) {
        src = a ? "unaligned" : "aligned"
        printf "| %s | %s | %.1f |", s[j], src, g["memcpy/" s[j] "/" src]
        for (i = 1; i <= n; i++) printf " %.1f (%.2f×) |", g[order[i] "/" s[j] "/" src], r[order[i] "/" s[j] "/" src]
        printf "\n"
      }
    }' "${2:-$res/win32.txt}"
}

# Process and the dispatch entry against the selected form called directly:
# the quick-turn pairs, and the same ratio from the rounds of the main table.
process_table() {
  awk -v sizes="$sizes" -v sel="$sel_win32-direct" '
    FNR == NR { k = $1 "/" $2 "/" $3; m[k] = $4; q1[k] = $5; q3[k] = $6; lo[k] = $8; hi[k] = $9; next }
    { g[$1 "/" $2 "/" $3] = $4 }
    END {
      split(sizes, s, " ")
      c = "process-" substr(sel, 1, length(sel) - 7)
      print "| size | source | process GB/s | " sel " GB/s | process ÷ " sel ": median (quartiles) | one placement: lowest–highest median | " c " ÷ " sel " | dispatch ÷ " sel " | within 5 % |"
      print "|---|---|---:|---:|---:|---:|---:|---:|---|"
      for (j = 1; j <= 4; j++) for (a = 0; a < 2; a++) {
        src = a ? "unaligned" : "aligned"; t = "/" sel "/" s[j] "/" src
        p = "process" t; d = "dispatch" t; f = c t
        ok = (m[p] >= 0.95 && m[p] <= 1.05) ? "yes" : "**no**"
        printf "| %s | %s | %.1f | %.1f | %.3f (%.3f–%.3f) | %.3f–%.3f | %.3f | %.3f | %s |\n", s[j], src,
          g["process/" s[j] "/" src], g[sel "/" s[j] "/" src], m[p], q1[p], q3[p], lo[p], hi[p], m[f], m[d], ok
      }
    }' "$res/win32-pairs.txt" "$res/win32.txt"
}

# Nanoseconds per call on frames of a few pixels: what a call costs besides its bytes.
call_table() {
  awk -v sel="$sel_win32-direct" '
    $2 ~ /x1$/ { ns[$1 "/" $2 "/" $3] = $7; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
    END {
      print "| frame | source | memcpy ns | process ns | dispatch ns | " sel " ns | process − " sel " |"
      print "|---|---|---:|---:|---:|---:|---:|"
      for (i = 1; i <= n; i++) for (a = 0; a < 2; a++) {
        src = a ? "unaligned" : "aligned"; k = order[i] "/" src
        printf "| %s | %s | %d | %d | %d | %d | %d ns |\n", order[i], src, ns["memcpy/" k], ns["process/" k],
          ns["dispatch/" k], ns[sel "/" k], ns["process/" k] - ns[sel "/" k]
      }
    }' "$res/win32-small.txt"
}

# The goals of the speed issue: Process through the DLL against memcpy, and
# against its form called directly. The verdicts take the medians of the
# quick-turn pairs; the ratio of the fastest samples is shown beside them.
goals() {
  awk -v sizes="$sizes" -v sel="$sel_win32-direct" '
    FNR == NR { k = $1 "/" $2 "/" $3; m[k] = $4; q1[k] = $5; q3[k] = $6; next }
    { w[$1 "/" $2 "/" $3] = $5 }
    END {
      split(sizes, s, " ")
      goal[1] = 1.2; goal[3] = 1.0; goal[4] = 1.3
      print "| goal | size | source | quick turns: median (quartiles) | fastest samples | verdict |"
      print "|---|---|---|---:|---:|---|"
      for (j = 1; j <= 4; j++) if (j in goal) for (a = 0; a < 2; a++) {
        src = a ? "unaligned" : "aligned"; p = "process/memcpy/" s[j] "/" src; v = m[p]
        printf "| Process ≥ %.1f× memcpy (DLL under Wine) | %s | %s | %.3f× (%.3f–%.3f) | %.2f× | %s |\n", goal[j],
          s[j], src, v, q1[p], q3[p], w["process/" s[j] "/" src], (v >= goal[j] ? "met" : "**not met**")
      }
      for (j = 1; j <= 4; j++) for (a = 0; a < 2; a++) {
        src = a ? "unaligned" : "aligned"; p = "process/" sel "/" s[j] "/" src; v = m[p]
        printf "| Process within 5 %% of %s | %s | %s | %.3f× (%.3f–%.3f) | | %s |\n", sel, s[j], src, v,
          q1[p], q3[p], (v >= 0.95 && v <= 1.05 ? "met" : "**not met**")
      }
    }' "$res/win32-pairs.txt" "$res/win32.txt"
}

# vexelhost against the one-thread pass-through (64 KiB blocks) at 1920x1080:
# the median over the rounds of the ratio within each round.
pipe_goal() {
  grep -v '^#' "$res/pipe.csv" | tail -n +2 | awk -F, '
    { fps[$2, $1] = $3; if ($1 > n) n = $1 }
    END {
      for (r = 1; r <= n; r++) q[r] = fps["vexelhost", r] / fps["passthrough", r]
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (q[j] < q[i]) { t = q[i]; q[i] = q[j]; q[j] = t }
      v = n % 2 ? q[(n + 1) / 2] : (q[n / 2] + q[n / 2 + 1]) / 2
      print "| goal | size | figure | verdict |"
      print "|---|---|---:|---|"
      printf "| vexelhost ≥ 1.0× a one-thread pass-through, frames/s | 1920x1080 | %.2f× | %s |\n", v, (v >= 1.0 ? "met" : "**not met**")
    }'
}

# One line per case of a target: verdict and the figures behind it.
targets() {
  awk -v sel="$sel_native" -v sizes="$sizes" '
    FNR == NR { g[$1 "/" $2 "/" $3 "/" $4] = $5; next }
    { w[$1 "/" $2 "/" $3] = $5 }
    END {
      split(sizes, s, " ")
      print "| target | size | source | mask | figure | verdict |"
      print "|---|---|---|---|---:|---|"
      for (j = 3; j <= 4; j++) for (a = 0; a < 2; a++) for (k = 0; k < 2; k++) {
        src = a ? "unaligned" : "aligned"; mask = k ? "equal" : "distinct"
        v = g[sel "/" s[j] "/" src "/" mask] / g["memcpy/" s[j] "/" src "/none"]
        printf "| native %s ≥ 0.9× memcpy | %s | %s | %s | %.2f× | %s |\n", sel, s[j], src, mask, v, ((v >= 0.9 ? "met" : "**not met**"))
      }
      for (j = 3; j <= 4; j++) for (a = 0; a < 2; a++) {
        src = a ? "unaligned" : "aligned"
        v = w["process/" s[j] "/" src]
        printf "| Process ≥ 0.9× memcpy (Wine, 32-bit) | %s | %s | distinct | %.2f× | %s |\n", s[j], src, v, ((v >= 0.9 ? "met" : "**not met**"))
      }
      for (j = 1; j <= 4; j++) for (a = 0; a < 2; a++) for (k = 0; k < 2; k++) {
        src = a ? "unaligned" : "aligned"; mask = k ? "equal" : "distinct"
        v = g[sel "/" s[j] "/" src "/" mask] / g["opencv/" s[j] "/" src "/" mask]
        printf "| native %s ≥ OpenCV bitwise_and | %s | %s | %s | %.2f× | %s |\n", sel, s[j], src, mask, v, (v >= 1.0 ? "met" : "**not met**")
      }
    }' "$res/native.txt" "$res/win32.txt"
}

# frei0r: both plug-ins through f0r_update, against memcpy and each other.
frei0r_table() {
  awk -v sizes="$sizes" '
    { g[$1 "/" $2] = $3 }
    END {
      split(sizes, s, " ")
      print "| size | memcpy GB/s | vexelchroma GB/s (× memcpy) | G GB/s (× memcpy) | vexelchroma / G |"
      print "|---|---:|---:|---:|---:|"
      for (j = 1; j <= 4; j++) {
        m = g["memcpy/" s[j]]; v = g["vexelchroma/" s[j]]; p = g["G/" s[j]]
        printf "| %s | %.1f | %.1f (%.2f×) | %.1f (%.2f×) | %.2f× |\n", s[j], m, v, v / m, p, p / m, v / p
      }
    }' "$res/frei0r.txt"
}
# "SIZE MEDIAN×, ..." of the frei0r run's quick turns, in the order of the sizes.
frei0r_pairs() {
  local sz sep=""
  for sz in $sizes; do
    printf '%s%s %s×' "$sep" "$sz" \
      "$(jq -r --arg k "pair_vexelchroma_memcpy_$sz" '.context[$k] // "?" | split(" ")[0]' "$res/frei0r.json")"
    sep=", "
  done
}

# Against memcpy the verdict takes the quick turns (median and quartiles of
# memcpy's time over vexelchroma's), the ratio of the medians beside it.
frei0r_targets() {
  local size3 pair
  size3=$(echo "$sizes" | awk '{ print $3 }')
  pair=$(jq -r --arg k "pair_vexelchroma_memcpy_$size3" '.context[$k] // "0 0 0"' "$res/frei0r.json")
  awk -v sizes="$sizes" -v pair="$pair" '
    { g[$1 "/" $2] = $3 }
    END {
      split(sizes, s, " ")
      print "| target | size | figure | verdict |"
      print "|---|---|---:|---|"
      for (j = 1; j <= 4; j++) {
        goal = j < 4 ? 3.0 : 2.5
        v = g["vexelchroma/" s[j]] / g["G/" s[j]]
        printf "| vexelchroma ≥ %.1f× G | %s | %.2f× | %s |\n", goal, s[j], v, (v >= goal ? "met" : "**not met**")
      }
      split(pair, q, " ")
      v = g["vexelchroma/" s[3]] / g["memcpy/" s[3]]
      printf "| vexelchroma ≥ 1.0× memcpy (quick turns: median, quartiles; ratio of the medians) | %s | %.3f× (%.3f–%.3f); %.2f× | %s |\n",
        s[3], q[1], q[2], q[3], v, (q[1] >= 1.0 ? "met" : "**not met**")
    }' "$res/frei0r.txt"
}
if [ -f "$res/frei0r.txt" ]; then
  awk -v sizes="$sizes" '
    { g[$1 "/" $2] = $3 }
    END {
      split(sizes, s, " ")
      print "size vexelchroma G"
      for (j = 1; j <= 4; j++) {
        m = g["memcpy/" s[j]]
        printf "%s %.3f %.3f\n", s[j], g["vexelchroma/" s[j]] / m, g["G/" s[j]] / m
      }
    }' "$res/frei0r.txt" >"$res/plot-frei0r.dat"
fi

# Chart data: ratio to memcpy per size, distinct mask.
native_plot() {  # $1 source, $2 results, $3 methods, $4 output
  awk -v src="$1" -v sizes="$sizes" -v methods="$3" '
    { g[$1 "/" $2 "/" $3 "/" $4] = $5 }
    END {
      n = split(methods, m, " "); split(sizes, s, " ")
      printf "size"; for (i = 1; i <= n; i++) printf " %s", m[i]; printf "\n"
      for (j = 1; j <= 4; j++) {
        printf "%s", s[j]
        for (i = 1; i <= n; i++) printf " %.3f", g[m[i] "/" s[j] "/" src "/distinct"] / g["memcpy/" s[j] "/" src "/none"]
        printf "\n"
      }
    }' "$2" >"$4"
}
for src in aligned unaligned; do
  native_plot "$src" "$res/native.txt" "$native_methods" "$res/plot-native-$src.dat"
  native_plot "$src" "$res/native4.txt" "$native4_methods" "$res/plot-native4-$src.dat"
  # Process only: the library's choice and every form forced.
  awk -v src="$src" -v sizes="$sizes" '
    $3 == src && $1 ~ /^process/ { r[$1 "/" $2] = $5; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END {
      split(sizes, s, " ")
      # The panel says Process: the forced forms go by their own names.
      printf "size"; for (i = 1; i <= n; i++) { t = order[i]; sub(/^process-/, "", t); printf " %s", t }
      printf "\n"
      for (j = 1; j <= 4; j++) {
        printf "%s", s[j]; for (i = 1; i <= n; i++) printf " %.3f", r[order[i] "/" s[j]]; printf "\n"
      }
    }' "$res/win32.txt" >"$res/plot-win32-$src.dat"
done

colour_of() {  # one colour per form in every panel
  case "${1#process-}" in
    per-byte) echo '#999999' ;; opencv) echo '#4d4d8f' ;; portable) echo '#6baed6' ;;
    sse2) echo '#f0a030' ;; sse3) echo '#d95f02' ;;
    avx2) echo '#1b9e77' ;; avx2-cached) echo '#66c2a5' ;; avx2-streamed) echo '#0b5d45' ;;
    process) echo '#7b3294' ;; vexelchroma) echo '#c51b7d' ;; G) echo '#8c6d31' ;;
    *) echo '#000000' ;;
  esac
}
plot_panel() {  # $1 data file, $2 title
  local -a names
  read -r -a names <"$1"
  printf "set title '%s' noenhanced\n" "$2"
  printf "plot '%s' using 2:xtic(1) title columnheader(2) lc rgb '%s'" "$1" "$(colour_of "${names[1]}")"
  for ((c = 3; c <= ${#names[@]}; c++)); do
    printf ", '' using %d title columnheader(%d) lc rgb '%s'" "$c" "$c" "$(colour_of "${names[c - 1]}")"
  done
  printf ", 1.0 with lines lc rgb '#444444' title 'memcpy'\n"
}
{
  cat <<GP
set terminal pngcairo size 1400,1500 font 'DejaVu Sans,11'
set output '$png'
set multiplot layout 3,2 title 'Frame throughput as a ratio to memcpy of the same bytes (one run, mask keeping one channel; higher is better)'
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set yrange [0:2]
set ytics 0.25
set grid ytics
set key top left vertical maxrows 3 font ',9' noenhanced
set ylabel 'ratio to memcpy'
GP
  plot_panel "$res/plot-native-aligned.dat" "AndConstC3, native x86-64 (g++ -O3), aligned source"
  plot_panel "$res/plot-native-unaligned.dat" "AndConstC3, native x86-64 (g++ -O3), source 1 byte off"
  plot_panel "$res/plot-win32-aligned.dat" "Process in the 32-bit DLL under Wine (the form it picks; forms forced), aligned source"
  plot_panel "$res/plot-win32-unaligned.dat" "Process in the 32-bit DLL under Wine, source 1 byte off"
  plot_panel "$res/plot-native4-aligned.dat" "AndConstC4 (four-byte pixels), native x86-64, aligned source"
  if [ -f "$res/plot-frei0r.dat" ]; then
    # Non-temporal stores take the 4K frame past memcpy's speed.
    printf "set yrange [0:2]\nset title '%s' noenhanced\n" "frei0r f0r_update on RGBA frames (x86-64, g++ -O3)"
    printf "plot '%s' using 2:xtic(1) title columnheader(2) lc rgb '%s', '' using 3 title columnheader(3) lc rgb '%s'" \
      "$res/plot-frei0r.dat" "$(colour_of vexelchroma)" "$(colour_of G)"
    printf ", 1.0 with lines lc rgb '#444444' title 'memcpy'\n"
  else
    plot_panel "$res/plot-native4-unaligned.dat" "AndConstC4 (four-byte pixels), native x86-64, source 1 byte off"
  fi
  echo "unset multiplot"
} >"$res/chart.gp"
gnuplot "$res/chart.gp"

{
  cat <<EOF
# Benchmarks

How fast a frame goes through the kernels (\`AndConstC3\` for BGR frames, \`AndConstC4\` for four-byte
pixels), through \`Process\` in the DLL, through the frei0r plug-in, against the machine's limit (\`memcpy\`
of the same bytes) and against what a user would use instead. Made by \`make bench\` (scripts/bench.sh);
every ratio compares figures of one run.

![Ratios to memcpy](benchmarks.png)

## Machine and build

| | |
|---|---|
| run | $(ctx date) |
| processor | $(ctx cpu) |
| caches | $(ctx caches) |
| load (uptime: 1, 5, 15 min) before / after | $(ctx load_before) / $(ctx load_after) |
| native compiler | $(ctx native_compiler), \`-O3\` (CMake Release, preset \`bench\`), x86-64 baseline |
| Windows compiler | $(ctx win32_compiler), \`-O3 -march=i686\` (preset \`win32\`) |
| Wine | $(ctx wine) |
| OpenCV | $(jq -r '.context.opencv' "$res/native.json"), $(jq -r '.context.opencv_threads' "$res/native.json") threads available |
| Google Benchmark | $(ctx libbenchmark) |

The machine is shared: other builds and tests may run beside this one (the load figures above say how
much). Absolute GB/s move with that load; the ratios, taken between methods interleaved in the same run,
move much less.

## Goals

\`Process\` through the DLL (the speed issue). Each verdict takes the median of the quick-turn pairs: the
two methods timed in turns a few milliseconds apart, 8 MiB of frames a turn, each first and last in turn, over
the placements of the frames (see [Process against its form called directly](#process-against-its-form-called-directly));
above 1, Process is the faster. Beside it, the ratio of the two methods' fastest samples over the rounds of
the main tables, which moves by several per cent between runs for identical code.

$(goals)
EOF
  if [ -f "$res/pipe.csv" ]; then
    cat <<EOF

vexelhost between two pipes (the speed issue; see [its section](#vexelhost-between-two-pipes-19201080)):

$(pipe_goal)
EOF
  fi
  if [ -f "$res/frei0r.txt" ]; then
    cat <<EOF

The frei0r plug-in (the frei0r issue; see [its section](#frei0r-vexelchromaso-against-frei0r-plugins-g-through-f0r_update)):

$(frei0r_targets)
EOF
  fi
  cat <<EOF

## What is measured

- Frames of 320×240, 640×480, 1920×1080 and 3840×2160 pixels, rows padded to a multiple of 4 bytes (for
  these widths the padding is 0), random pixel bytes. GB/s counts the frame's bytes once (10^9 bytes per
  second): each is read once and written once.
- Destination aligned (64 bytes natively, a page in the Windows tree). Source either aligned too, or 1 byte
  past an aligned address ("unaligned": every vector load is then unaligned, and some cross a cache line).
- Masks: *distinct* is 00 00 FF (keep red, what \`Process\` passes for the default channel; four-byte pixels:
  FF 00 00 FF); *equal* is FF FF FF (FF FF FF FF), which the forms hand to their one-channel kernel (the AVX2
  three-byte kernel takes it itself).
- The same buffers are used again and again, so 320×240 (2 × 225 KiB of BGR) stays in the L2 cache (512 KiB
  a core here), 640×480 and 1920×1080 (2 × 5.9 MiB) in L3, and only 3840×2160 (2 × 23.7 MiB) goes to memory.
- **memcpy**: one \`memcpy\` of the frame's bytes (glibc's natively, Wine's msvcrt in the Windows tree: a
  16-byte SSE2 loop with ordinary stores).
- **per-byte**: a plain loop, three byte ANDs per pixel, compiled with the same flags (g++ vectorises it).
- **opencv**: \`cv::bitwise_and(src, cv::Scalar(c0, c1, c2), dst)\` on \`CV_8UC3\` matrices over the same
  buffers (Debian's OpenCV, with its own run-time CPU dispatch).
- **portable / sse2 / sse3 / avx2 / avx2-cached / avx2-streamed**: entries 0, 1, 2, 7, 8 and 9 of
  \`AndConstC3Variants\` (avx2: by the frame's size, 32-byte ordinary stores up to half the L2 cache,
  $(jq -r '.context.narrow_stores_threshold_bytes' "$res/native.json") bytes here, so 320×240 and smaller;
  16-byte vectors and ordinary stores above it, so 640×480 and 1920×1080; non-temporal 32-byte stores
  above half the last-level cache, $(jq -r '.context.streaming_threshold_bytes' "$res/native.json") bytes
  here, so only 3840×2160 streams; cached: 32-byte ordinary stores at every size; streamed: non-temporal
  stores at every size). The attach code selects variant
  $selected_native ($sel_native) on this processor. Four-byte pixels: \`AndConstC4Portable\`, \`AndConstC4Sse2\`,
  \`AndConstC4Avx2\`, \`AndConstC4Avx2Cached\`, \`AndConstC4Avx2Streamed\`.
- Native: Google Benchmark, $repetitions repetitions of each case in random interleaved order; the
  median is shown.
- Windows tree: \`vx_bench_win32\` loads Vexelchroma.dll with LoadLibrary, creates an effect with
  \`LoadEffect\` and calls \`Process\` (slot 3 of its table) per frame, next to \`memcpy\` in the same
  32-bit process under Wine. *process* runs the form the DLL's attach code selected (variant
  $selected_win32, $sel_win32); *process-FORM* runs a copy of the DLL loaded with \`VEXELCHROMA_FORM=FORM\`.
  *FORM-direct* calls the same forms from \`vx_imaging\` linked into the bench program, and *dispatch* that
  program's own \`AndConstC3\` entry after the same attach-time choice. All run on the same buffers: for
  each size and source, $placements pairs of frames (each frame at the start of fresh pages), taken in turn
  by the rounds, because where the pages lie moves single figures of identical code by several per cent
  (below). Each figure is the fastest of $rounds rounds;
  in every round each method times at least $min_frames frames and about 64 MiB after one untimed frame
  of its own (so the cache holds what that method leaves, not what the one before it left), the methods
  in a new random order every round. Only the distinct mask reaches \`Process\`.

## Native, three-byte pixels, distinct mask (00 00 FF): GB/s (ratio to memcpy)

$(native_table distinct "$res/native.txt" "$native_methods")

## Native, three-byte pixels, equal mask (FF FF FF): GB/s (ratio to memcpy)

$(native_table equal "$res/native.txt" "$native_methods")

## Native, four-byte pixels (AndConstC4), distinct mask (FF 00 00 FF): GB/s (ratio to memcpy)

$(native_table distinct "$res/native4.txt" "$native4_methods")

## Native, four-byte pixels (AndConstC4), equal mask (FF FF FF FF): GB/s (ratio to memcpy)

$(native_table equal "$res/native4.txt" "$native4_methods")

## Through Process in the 32-bit DLL under Wine, every form: GB/s (ratio to memcpy)

$(win32_table '^process')

## The same forms called directly in the 32-bit process: GB/s (ratio to memcpy)

$(win32_table '^(dispatch|.*-direct)$')

## Process against its form called directly

\`Process\` runs the selected form ($sel_win32) through the effect's table slot, the channel's mask, the
row step and the \`AndConstC3\` dispatch entry. After the rounds above, \`process\`, \`process-$sel_win32\`
(the same form through a copy of the DLL at another address), \`dispatch\` and \`$sel_win32-direct\` take quick
turns, $pairs times per case, each turn timing about 8 MiB of frames (one frame at 3840×2160), each method
first and last in turn, the $placements placements of the frames in turn; the table gives the median and
quartiles of the time ratios (the direct call's time over the other's: above 1, the other is faster), and
the lowest and highest median over the turns of one placement. Turns a few milliseconds apart see nearly
the same machine; rounds that span a whole cycle of methods do not, which is why single best-of figures of
the same code differ by several per cent at 3840×2160. And one placement alone can put identical code
several per cent apart at 320×240 (the L2-bound size), in either direction: hence the placements.

$(process_table)
EOF
  if [ -f "$res/win32-small.txt" ]; then
    cat <<EOF

What a call costs apart from its bytes, on frames of a few pixels (fastest of the rounds, nanoseconds per
call): this is \`Process\`'s own work, a fixed few nanoseconds, against about 5 µs for a 320×240 frame.

$(call_table)

## Frames in the L1 and L2 caches

Why 320×240 does not reach 1.2× \`memcpy\`: the same methods on frames small enough for the L1 cache (320×10,
9.4 KiB; 32 KiB of L1 data cache a core here), for the L2 cache (160×120 and 1280×40: 2 × 56 and
2 × 150 KiB), and 320×240 again.

$(win32_table '^(process|process-sse3|avx2-direct|sse3-direct)$' "$res/win32-small.txt" "$(awk '$2 !~ /x1$/ && !seen[$2]++ {printf "%s%s", sep, $2; sep=" "}' "$res/win32-small.txt")")
EOF
  fi
  echo
  if [ -f "$res/frei0r.txt" ]; then
    cat <<EOF
## frei0r: vexelchroma.so against frei0r-plugins' G, through f0r_update

\`vx_bench_frei0r\` loads \`vexelchroma.so\` (built in the \`bench\` tree, with the flags of the shipped one)
and frei0r-plugins' own per-channel filter \`G\` (\`$(ctx frei0r_peer)\`, frei0r-plugins $(ctx frei0r_plugins))
with \`dlopen\`, as a frei0r host does, and calls \`f0r_update\` of one instance per size on packed RGBA
frames (64-byte aligned, random bytes), next to \`memcpy\` of the same bytes, in random interleaved order in
one run, $(jq -r '.benchmarks[0].repetitions' "$res/frei0r.json") repetitions of each, medians shown. \`G\` writes its green byte into all three colour
bytes and keeps alpha: the same memory traffic as vexelchroma keeping red, its default. GB/s counts each
frame's bytes once.

$(jq -r '.context.form // empty | "vexelchroma runs the form its f0r_init picks on this processor: \(.)."' "$res/frei0r.json")

Goals (the frei0r issue, verdicts [above](#goals)): at least 3× \`G\` from 320×240 to 1920×1080 and 2.5×
at 3840×2160 (both bound by memory there), and at least \`memcpy\`'s speed at 1920×1080. Before the
benchmarks, vexelchroma and \`memcpy\` take $(jq -r '.context.pairs // "no"' "$res/frei0r.json") quick turns a size (about 8 MiB of frames a turn, each first every
other turn); the verdict against \`memcpy\` takes the median of those time ratios (\`memcpy\`'s over vexelchroma's):
$(frei0r_pairs).

$(frei0r_table)

EOF
  fi
  if [ -f "$res/pipe.csv" ]; then
    "$root/scripts/bench-pipe-report.sh" "$res"
    echo
  fi
  cat <<EOF
## Earlier targets

From before the AVX2 forms: at 1920×1080 and above the selected vector form at 0.9× \`memcpy\` or better,
natively and through \`Process\`; at every size at least as fast as OpenCV (natively: OpenCV is not built
for the Windows tree).

$(targets)

EOF
  cat "$res/profile.md"
  if [ -f "$root/bench/notes.md" ]; then
    echo
    cat "$root/bench/notes.md"
  fi
} >"$md"
echo "bench-report: wrote $md and $png"
