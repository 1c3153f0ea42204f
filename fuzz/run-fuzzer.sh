#!/bin/sh
# run-fuzzer.sh FUZZER CORPUS SEEDS [libFuzzer options...]
# Runs FUZZER for VX_FUZZ_SECONDS (default 60) on the corpus, which it creates
# and grows, and the seeds, which it only reads. Exits non-zero on any finding
# (crash, sanitizer report, leak, timeout, memory limit); the input is then in
# the artifact file libFuzzer names.
set -eu
fuzzer=$1 corpus=$2 seeds=$3
shift 3
mkdir -p "$corpus"
exec "$fuzzer" -max_total_time="${VX_FUZZ_SECONDS:-60}" -print_final_stats=1 "$@" "$corpus" "$seeds"
