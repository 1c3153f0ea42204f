#!/usr/bin/env bash
# `make bench`: builds the bench preset and the Windows tree, runs the
# benchmarks (native, frei0r, frei0r in melt, the DLL under Wine, vexelhost in
# a pipe) and the instruction counts, and writes docs/benchmarks.md and .png
# from that run.
# Every bench times in quick turns (bench/common/turns.h). On a processor
# that cannot run the 32-bit DLL (64-bit ARM) the native and frei0r benches
# and the counts run alone, on the forms the form table lists there.
# BENCH_WIN32_DIR picks the Windows tree (default build/win32); BENCH_QUICK=1
# makes a short run for trying the pipeline (its numbers are rough).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
win32_dir=${BENCH_WIN32_DIR:-build/win32}
res=build/bench/results
turns=201
pipe_env=()
if [ "${BENCH_QUICK:-0}" = 1 ]; then
  turns=11
  pipe_env=(PIPE_ROUNDS=2 PIPE_REPEATS=5)
fi

case $(uname -m) in x86_64 | i?86) windows=1 ;; *) windows=0 ;; esac

scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench --target vx_bench_native vx_bench_frei0r vexelchroma vx_pipe_source vx_pipe_sink
if [ $windows = 1 ]; then
  cmake --preset win32 -B "$win32_dir" >/dev/null
  cmake --build "$win32_dir" --target vx_bench_win32 vexelhost vx_passthrough
fi
native=build/bench/bench/native/vx_bench_native
frei0r=build/bench/bench/frei0r/vx_bench_frei0r
# Where the bench tree's configure found frei0r-plugins' G, if it did.
frei0r_peer=$(sed -n 's/^VX_FREI0R_PEER:FILEPATH=//p' build/bench/CMakeCache.txt)
[ -f "$frei0r_peer" ] || frei0r_peer=
rm -rf "$res"
mkdir -p "$res"

load() { uptime | sed 's/.*load average: //'; }
{
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "cpu: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) logical processors$(lscpu | grep -q '^Hypervisor' && echo ', virtual machine')"
  echo "caches: $(lscpu | awk -F: '/^L[123][di]? cache/ {gsub(/^ +/, "", $2); printf "%s%s %s", sep, $1, $2; sep="; "}')"
  echo "load_before: $(load)"
  echo "native_compiler: $(g++ --version | head -1)"
  if [ $windows = 1 ]; then
    echo "win32_compiler: $(i686-w64-mingw32-g++-posix --version | head -1)"
    echo "wine: $(wine --version)"
  fi
  echo "frei0r_plugins: $(dpkg-query -W -f='${Version}' frei0r-plugins 2>/dev/null)"
  echo "turns: $turns"
} >"$res/context.txt"

echo "bench: native run"
"$native" --turns "$turns" >"$res/native.csv"
if [ -n "$frei0r_peer" ]; then
  echo "bench: frei0r run"
  "$frei0r" --plugin build/bench/frei0r/vexelchroma.so --peer "$frei0r_peer" --turns "$turns" \
    >"$res/frei0r.csv"
else
  echo "bench: no G.so of frei0r-plugins found at configure time: the frei0r run is skipped"
fi
echo "bench: the frei0r plug-in in melt, in one call and in slices"
scripts/bench-melt-slices.sh build/bench/frei0r "$res"
if [ $windows = 1 ]; then
  echo "bench: the DLL under Wine"
  scripts/with-display.sh "$win32_dir/wineprefix" \
    cmake/wine-run.sh "$win32_dir/vx_bench_win32.exe" --turns "$turns" | tr -d '\r' >"$res/win32.csv"
  echo "bench: vexelhost between two pipes"
  env "${pipe_env[@]}" scripts/with-display.sh "$win32_dir/wineprefix" \
    scripts/bench-pipe.sh "$win32_dir" build/bench/bench/pipe "$res"
else
  echo "bench: $(uname -m) runs no 32-bit Windows code: the DLL and pipe benches are skipped"
fi
echo "load_after: $(load)" >>"$res/context.txt"
echo "bench: instruction counts"
scripts/bench-profile.sh "$native" "$res/profile" >"$res/profile.csv"
scripts/bench-report.py "$res"
