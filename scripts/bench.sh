#!/usr/bin/env bash
# `make bench`: builds the bench preset and the Windows tree, runs the
# benchmarks (native, frei0r, Windows tree, vexelhost in a pipe) and the profiles, and writes
# docs/benchmarks.md and .png.
# BENCH_WIN32_DIR picks the Windows tree (default build/win32); BENCH_QUICK=1
# makes a short run for trying the pipeline (its numbers are rough).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
win32_dir=${BENCH_WIN32_DIR:-build/win32}
res=build/bench/results
native_args=(--benchmark_min_time=0.2 --benchmark_repetitions=5)
win32_args=(--rounds 25)
# Per call (frames of a few pixels) and in the L1 and L2 caches.
win32_small_args=(--sizes 16x1,64x1,320x10,160x120,1280x40,320x240 --rounds 15 --sample-mib 16)
pipe_env=()
if [ "${BENCH_QUICK:-0}" = 1 ]; then
  native_args=(--benchmark_min_time=0.02 --benchmark_repetitions=2)
  win32_args=(--rounds 2 --sample-mib 8 --pairs 21)
  win32_small_args=(--sizes 16x1,320x10,160x120,320x240 --rounds 2 --sample-mib 2 --pairs 5)
  pipe_env=(PIPE_ROUNDS=2 PIPE_REPEATS=5)
fi

scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench --target vx_bench_native vx_bench_frei0r vexelchroma vx_pipe_source vx_pipe_sink
cmake --preset win32 -B "$win32_dir" >/dev/null
cmake --build "$win32_dir" --target vx_bench_win32 vexelhost vx_passthrough
native=build/bench/bench/native/vx_bench_native
frei0r=build/bench/bench/frei0r/vx_bench_frei0r
# Where the bench tree's configure found frei0r-plugins' G, if it did.
frei0r_peer=$(sed -n 's/^VX_FREI0R_PEER:FILEPATH=//p' build/bench/CMakeCache.txt)
[ -f "$frei0r_peer" ] || frei0r_peer=
rm -rf "$res"
mkdir -p "$res"

{
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "cpu: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) logical processors$(lscpu | grep -q '^Hypervisor' && echo ', virtual machine')"
  echo "caches: $(lscpu | awk -F: '/^L[123][di]? cache/ {gsub(/^ +/, "", $2); printf "%s%s %s", sep, $1, $2; sep="; "}')"
  echo "load_before: $(uptime | sed 's/.*load average: //')"
  echo "native_compiler: $(g++ --version | head -1)"
  echo "win32_compiler: $(i686-w64-mingw32-g++-posix --version | head -1)"
  echo "wine: $(wine --version)"
  echo "libbenchmark: $(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null)"
  echo "frei0r_peer: $frei0r_peer"
  echo "frei0r_plugins: $(dpkg-query -W -f='${Version}' frei0r-plugins 2>/dev/null)"
} >"$res/context.txt"

echo "bench: native run"
"$native" "${native_args[@]}" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$res/native.json" --benchmark_out_format=json >"$res/native.log"
if [ -n "$frei0r_peer" ]; then
  echo "bench: frei0r run"
  "$frei0r" --plugin build/bench/frei0r/vexelchroma.so --peer "$frei0r_peer" "${native_args[@]}" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$res/frei0r.json" --benchmark_out_format=json >"$res/frei0r.log"
else
  echo "bench: no G.so of frei0r-plugins found at configure time: the frei0r run is skipped"
fi
echo "bench: Windows-tree run under Wine"
scripts/with-display.sh "$win32_dir/wineprefix" \
  cmake/wine-run.sh "$win32_dir/vx_bench_win32.exe" "${win32_args[@]}" | tr -d '\r' >"$res/win32.csv"
scripts/with-display.sh "$win32_dir/wineprefix" \
  cmake/wine-run.sh "$win32_dir/vx_bench_win32.exe" "${win32_small_args[@]}" |
  tr -d '\r' >"$res/win32-small.csv"
echo "bench: vexelhost between two pipes"
env "${pipe_env[@]}" scripts/with-display.sh "$win32_dir/wineprefix" \
  scripts/bench-pipe.sh "$win32_dir" build/bench/bench/pipe "$res"
echo "load_after: $(uptime | sed 's/.*load average: //')" >>"$res/context.txt"
echo "bench: profiles"
scripts/bench-profile.sh "$native" "$res/profile" "$(jq -r '.context.selected_form' "$res/native.json")" \
  >"$res/profile.md"
scripts/bench-report.py "$res"
