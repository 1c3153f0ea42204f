#!/usr/bin/env bash
# Profiles that explain the benchmark figures, as a Markdown fragment on stdout:
# callgrind's exact instruction counts per frame byte for every method, and
# perf's cpu-clock samples over the selected form's kernel instructions.
# Usage: bench-profile.sh NATIVE_BENCH_PROGRAM WORK_DIR [SELECTED_FORM]
set -euo pipefail
bench=$1
work=$2
selected=${3:-sse3}
mkdir -p "$work"
size=1920x1080
frames=4

echo "## Profiles (native, $size, distinct mask unless noted)"
echo
echo "callgrind counts instructions only inside the timed loop (\`--profile\` mode of the native bench,"
echo "$frames frames, \`--toggle-collect\`); these counts do not depend on the machine's load."
echo
echo "| method | source | instructions per frame byte |"
echo "|---|---|---:|"
methods=$("$bench" --benchmark_list_tests=true | awk -F/ '{print $2}' | sort -u)
for m in memcpy $(echo "$methods" | grep -vx memcpy); do
  for src in aligned unaligned; do
    mask=distinct
    [ "$m" = memcpy ] && mask=none
    out=$work/callgrind.$m.$src
    valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
      '--toggle-collect=*ProfileFrames*' "$bench" --profile "$m" "$size" "$src" "$mask" "$frames" \
      >"$out.log" 2>&1
    ir=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out.log")
    bytes=$(sed -n 's/.* frames of \([0-9]*\) bytes.*/\1/p' "$out.log")
    awk -v m="$m" -v s="$src" -v ir="$ir" -v b="$bytes" -v f="$frames" \
      'BEGIN { printf "| %s | %s | %.3f |\n", m, s, ir / (b * f) }'
  done
done
echo

if perf stat -e cpu-clock true >/dev/null 2>&1; then
  # The attach code's choice on this machine, and the function its loops are in.
  case "$selected" in
    sse2 | sse3) symbol="$selected::AndConstC3Kernel" ;;
    avx2*) symbol="(anonymous namespace)::Pixels3" ;;
    *) exit 0 ;;
  esac
  for src in aligned unaligned; do
    data=$work/perf.$selected.$src.data
    perf record -q -e cpu-clock -o "$data" -- "$bench" --profile "$selected" "$size" "$src" distinct 1500 \
      >/dev/null 2>&1
    echo "perf cpu-clock samples in \`$symbol\` ($selected), $src source (hottest instructions; the"
    echo "processor's cycle counters are not available in this virtual machine, so only time samples):"
    echo
    echo '```'
    perf annotate -i "$data" --stdio -s "$symbol" 2>/dev/null |
      grep -E '^ +[0-9]+\.[0-9]+ +:' | sort -rn | sed -n '1,12p' | sed -E 's/ <[^>]*>$//'
    echo '```'
    echo
  done
fi
