#!/usr/bin/env bash
# Turns one benchmark run into docs/benchmarks.md and docs/benchmarks.png.
# Usage: bench-report.sh RESULTS_DIR
#   RESULTS_DIR holds native.json (Google Benchmark), win32.csv (vx_bench_win32),
#   context.txt ("key: value" lines) and profile.md (from bench-profile.sh);
#   frei0r.json (vx_bench_frei0r), when present, adds the frei0r section;
#   pipe.csv (bench-pipe.sh), the section on vexelhost between two pipes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
res=$(cd "$1" && pwd)
md=$root/docs/benchmarks.md
png=$root/docs/benchmarks.png
mkdir -p "$root/docs"

ctx() { sed -n "s/^$1: //p" "$res/context.txt" | head -1; }

# method size source mask gbps, from the medians of the native run.
jq -r '.benchmarks[] | select(.aggregate_name == "median")
       | select(.run_name | startswith("frame/"))
       | (.run_name | split("/")) as $n
       | "\($n[1]) \($n[2]) \($n[3]) \($n[4]) \(.bytes_per_second / 1e9)"' \
  "$res/native.json" >"$res/native.txt"
# method size source gbps ratio, from the Windows-tree run.
grep -v '^#' "$res/win32.csv" | tail -n +2 | awk -F, '{print $1, $2, $3, $6, $7}' >"$res/win32.txt"

# method size gbps, from the medians of the frei0r run.
if [ -f "$res/frei0r.json" ]; then
  jq -r '.benchmarks[] | select(.aggregate_name == "median")
         | (.run_name | split("/")) as $n | "\($n[1]) \($n[2]) \(.bytes_per_second / 1e9)"' \
    "$res/frei0r.json" >"$res/frei0r.txt"
fi

sizes="320x240 640x480 1920x1080 3840x2160"
native_methods=$(jq -r '.context.methods' "$res/native.json" | sed 's/^memcpy //')
selected_native=$(jq -r '.context.selected_variant' "$res/native.json")
selected_win32=$(sed -n 's/^# selected_variant: //p' "$res/win32.csv")
form_of() {
  case "$1" in
    0) echo portable ;; 1) echo sse2 ;; 7) echo avx2 ;; 8) echo avx2-cached ;;
    9) echo avx2-streamed ;; *) echo sse3 ;;
  esac
}
sel_native=$(form_of "$selected_native")
repetitions=$(jq -r '.benchmarks[0].repetitions' "$res/native.json")
rounds=$(sed -n 's/^# rounds: //p' "$res/win32.csv")

native_table() {  # $1: mask kind
  awk -v mask="$1" -v sizes="$sizes" -v methods="$native_methods" '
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
    }' "$res/native.txt"
}

win32_table() {
  awk -v sizes="$sizes" '
    { g[$1 "/" $2 "/" $3] = $4; r[$1 "/" $2 "/" $3] = $5; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END {
      split(sizes, s, " ")
      printf "| size | source | memcpy GB/s |"
      for (i = 2; i <= n; i++) printf " %s |", order[i]
      printf "\n|---|---|---:|"
      for (i = 2; i <= n; i++) printf "---:|"
      printf "\n"
      for (j = 1; j <= 4; j++) for (a = 0; a < 2; a++) {
        src = a ? "unaligned" : "aligned"
        printf "| %s | %s | %.1f |", s[j], src, g["memcpy/" s[j] "/" src]
        for (i = 2; i <= n; i++) printf " %.1f (%.2f×) |", g[order[i] "/" s[j] "/" src], r[order[i] "/" s[j] "/" src]
        printf "\n"
      }
    }' "$res/win32.txt"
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
        printf "| native %s ≥ 0.9× memcpy | %s | %s | %s | %.2f× | %s |\n", sel, s[j], src, mask, v, ((v >= 0.9 ? "met" : "**missed**"))
      }
      for (j = 3; j <= 4; j++) for (a = 0; a < 2; a++) {
        src = a ? "unaligned" : "aligned"
        v = w["process/" s[j] "/" src]
        printf "| Process ≥ 0.9× memcpy (Wine, 32-bit) | %s | %s | distinct | %.2f× | %s |\n", s[j], src, v, ((v >= 0.9 ? "met" : "**missed**"))
      }
      for (j = 1; j <= 4; j++) for (a = 0; a < 2; a++) for (k = 0; k < 2; k++) {
        src = a ? "unaligned" : "aligned"; mask = k ? "equal" : "distinct"
        v = g[sel "/" s[j] "/" src "/" mask] / g["opencv/" s[j] "/" src "/" mask]
        printf "| native %s ≥ OpenCV bitwise_and | %s | %s | %s | %.2f× | %s |\n", sel, s[j], src, mask, v, (v >= 1.0 ? "met" : "**missed**")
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
frei0r_targets() {
  awk -v sizes="$sizes" '
    { g[$1 "/" $2] = $3 }
    END {
      split(sizes, s, " ")
      print "| target | size | figure | verdict |"
      print "|---|---|---:|---|"
      for (j = 1; j <= 4; j++) {
        goal = j < 4 ? 3.0 : 2.5
        v = g["vexelchroma/" s[j]] / g["G/" s[j]]
        printf "| vexelchroma ≥ %.1f× G | %s | %.2f× | %s |\n", goal, s[j], v, (v >= goal ? "met" : "**missed**")
      }
      v = g["vexelchroma/" s[3]] / g["memcpy/" s[3]]
      printf "| vexelchroma ≥ 1.0× memcpy | %s | %.2f× | %s |\n", s[3], v, (v >= 1.0 ? "met" : "**missed**")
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
for src in aligned unaligned; do
  awk -v src="$src" -v sizes="$sizes" -v methods="$native_methods" '
    { g[$1 "/" $2 "/" $3 "/" $4] = $5 }
    END {
      n = split(methods, m, " "); split(sizes, s, " ")
      printf "size"; for (i = 1; i <= n; i++) printf " %s", m[i]; printf "\n"
      for (j = 1; j <= 4; j++) {
        printf "%s", s[j]
        for (i = 1; i <= n; i++) printf " %.3f", g[m[i] "/" s[j] "/" src "/distinct"] / g["memcpy/" s[j] "/" src "/none"]
        printf "\n"
      }
    }' "$res/native.txt" >"$res/plot-native-$src.dat"
  awk -v src="$src" -v sizes="$sizes" '
    $3 == src && $1 != "memcpy" { r[$1 "/" $2] = $5; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
    END {
      split(sizes, s, " ")
      printf "size"; for (i = 1; i <= n; i++) printf " %s", order[i]; printf "\n"
      for (j = 1; j <= 4; j++) {
        printf "%s", s[j]; for (i = 1; i <= n; i++) printf " %.3f", r[order[i] "/" s[j]]; printf "\n"
      }
    }' "$res/win32.txt" >"$res/plot-win32-$src.dat"
done

colour_of() {  # one colour per method in every panel
  case "$1" in
    per-byte) echo '#999999' ;; opencv) echo '#2e8b57' ;; portable) echo '#6baed6' ;;
    sse2 | sse2-direct | process-sse2) echo '#f0a030' ;;
    sse3 | sse3-direct | process-sse3) echo '#d95f02' ;;
    avx2 | avx2-direct | process-avx2) echo '#1b9e77' ;;
    avx2-cached | avx2-cached-direct | process-avx2-cached) echo '#66c2a5' ;;
    avx2-streamed | avx2-streamed-direct | process-avx2-streamed) echo '#0b5d45' ;;
    process-portable) echo '#6baed6' ;; process) echo '#7b3294' ;;
    vexelchroma) echo '#c51b7d' ;; G) echo '#8c6d31' ;;
    *) echo '#000000' ;;
  esac
}
plot_panel() {  # $1 data file, $2 title
  local -a names
  read -r -a names <"$1"
  printf "set title '%s'\n" "$2"
  printf "plot '%s' using 2:xtic(1) title columnheader(2) lc rgb '%s'" "$1" "$(colour_of "${names[1]}")"
  for ((c = 3; c <= ${#names[@]}; c++)); do
    printf ", '' using %d title columnheader(%d) lc rgb '%s'" "$c" "$c" "$(colour_of "${names[c - 1]}")"
  done
  printf ", 0.9 with lines dt 2 lc rgb '#aa0000' title '0.9× target', 1.0 with lines lc rgb '#444444' title 'memcpy'\n"
}
if [ -f "$res/plot-frei0r.dat" ]; then rows=3 height=1500; else rows=2 height=1000; fi
{
  cat <<EOF
set terminal pngcairo size 1400,$height font 'DejaVu Sans,11'
set output '$png'
set multiplot layout $rows,2 title 'AndConstC3 frame throughput as a ratio to memcpy of the same bytes (one run, mask 00 00 FF; higher is better)'
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set yrange [0:1.5]
set ytics 0.25
set grid ytics
set key top left horizontal font ',9'
set ylabel 'ratio to memcpy'
EOF
  plot_panel "$res/plot-native-aligned.dat" "native x86-64 (g++ -O3), aligned source"
  plot_panel "$res/plot-native-unaligned.dat" "native x86-64 (g++ -O3), source 1 byte off"
  plot_panel "$res/plot-win32-aligned.dat" "32-bit Windows under Wine, aligned source"
  plot_panel "$res/plot-win32-unaligned.dat" "32-bit Windows under Wine, source 1 byte off"
  if [ -f "$res/plot-frei0r.dat" ]; then
    # Non-temporal stores take the 4K frame past memcpy's speed.
    printf "set yrange [0:2]\nset title '%s' noenhanced\n" "frei0r f0r_update on RGBA frames (x86-64, g++ -O3)"
    printf "plot '%s' using 2:xtic(1) title columnheader(2) lc rgb '%s', '' using 3 title columnheader(3) lc rgb '%s'" \
      "$res/plot-frei0r.dat" "$(colour_of vexelchroma)" "$(colour_of G)"
    printf ", 1.0 with lines lc rgb '#444444' title 'memcpy'\n"
  fi
  echo "unset multiplot"
} >"$res/chart.gp"
gnuplot "$res/chart.gp"

{
  cat <<EOF
# Benchmarks

How fast a frame goes through \`AndConstC3\`, against the machine's limit (\`memcpy\` of the same bytes) and
against what a user would use instead. Made by \`make bench\` (scripts/bench.sh); every ratio compares figures
of one run.

![Ratios to memcpy](benchmarks.png)

## Machine and build

| | |
|---|---|
| run | $(ctx date) |
| processor | $(ctx cpu) |
| caches | $(ctx caches) |
| load (uptime) before / after | $(ctx load_before) / $(ctx load_after) |
| native compiler | $(ctx native_compiler), \`-O3\` (CMake Release, preset \`bench\`), x86-64 baseline |
| Windows compiler | $(ctx win32_compiler), \`-O3 -march=i686\` (preset \`win32\`) |
| Wine | $(ctx wine) |
| OpenCV | $(jq -r '.context.opencv' "$res/native.json"), $(jq -r '.context.opencv_threads' "$res/native.json") threads available |
| Google Benchmark | $(ctx libbenchmark) |

The machine is shared: other builds and tests ran beside this one. Absolute GB/s move with that load; the
ratios, taken between methods interleaved in the same run, move much less.

## What is measured

- Frames of 320×240, 640×480, 1920×1080 and 3840×2160 BGR pixels, rows padded to a multiple of 4 bytes (for
  these widths the padding is 0), random pixel bytes. GB/s counts the frame's bytes once (10^9 bytes per
  second): each is read once and written once.
- Destination 64-byte aligned. Source either aligned too, or 1 byte past an aligned address ("unaligned":
  every 16-byte load of the vector forms is then unaligned, and one in four crosses a cache line).
- Masks: *distinct* is 00 00 FF (keep red, what \`Process\` passes for the default channel); *equal* is
  FF FF FF, which every form hands to its one-channel kernel.
- The same buffers are used again and again, so 320×240 (2 × 225 KiB) stays in L2, 640×480 and 1920×1080
  (2 × 5.9 MiB) in L3, and only 3840×2160 (2 × 23.7 MiB) goes to memory.
- **memcpy**: one \`memcpy\` of the frame's bytes (glibc's natively, Wine's msvcrt in the Windows tree).
- **per-byte**: a plain loop, three byte ANDs per pixel, compiled with the same flags (g++ vectorises it).
- **opencv**: \`cv::bitwise_and(src, cv::Scalar(c0, c1, c2), dst)\` on \`CV_8UC3\` matrices over the same
  buffers (Debian's OpenCV, with its own run-time CPU dispatch).
- **portable / sse2 / sse3 / avx2 / avx2-cached / avx2-streamed**: entries 0, 1, 2, 7, 8 and 9 of
  \`AndConstC3Variants\` (avx2: non-temporal stores above half the last-level cache, cached: ordinary
  stores, streamed: non-temporal stores always). The attach code selects variant
  $selected_native ($sel_native) on this processor.
- Native: Google Benchmark, $repetitions repetitions of each case in random interleaved order; the
  median is shown.
- Windows tree: \`vx_bench_win32\` loads Vexelchroma.dll with LoadLibrary, creates an effect with
  \`LoadEffect\` and calls \`Process\` (slot 3 of its table) per frame, next to \`memcpy\` in the same
  32-bit process under Wine. The DLL runs the form its attach code selected (variant $selected_win32).
  The portable form cannot be selected inside the DLL, so it is measured from \`vx_imaging\` linked
  statically into the bench program, called directly on the same frames; *sse2-direct* and
  *sse3-direct* are the vector forms called the same way, so \`Process\`'s own cost is the difference.
  Each figure is the fastest of $rounds rounds (QueryPerformanceCounter around about 64 MiB of frames),
  the methods taking turns within every round. Only the distinct mask reaches \`Process\`.

## Targets

At 1920×1080 and above the selected vector form at 0.9× \`memcpy\` or better, natively and through
\`Process\`; at every size at least as fast as OpenCV (natively: OpenCV is not built for the Windows tree).

$(targets)

## Native, distinct mask (00 00 FF): GB/s (ratio to memcpy)

$(native_table distinct)

## Native, equal mask (FF FF FF): GB/s (ratio to memcpy)

$(native_table equal)

## Through Process in the 32-bit DLL under Wine: GB/s (ratio to memcpy)

$(win32_table)

EOF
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

Targets: at least 3× \`G\` from 320×240 to 1920×1080 and 2.5× at 3840×2160 (both bound by memory there), and
at least \`memcpy\`'s speed at 1920×1080.

$(frei0r_targets)

$(frei0r_table)

EOF
  fi
  if [ -f "$res/pipe.csv" ]; then
    "$root/scripts/bench-pipe-report.sh" "$res"
    echo
  fi
  cat "$res/profile.md"
  if [ -f "$root/bench/notes.md" ]; then
    echo
    cat "$root/bench/notes.md"
  fi
} >"$md"
echo "bench-report: wrote $md and $png"
