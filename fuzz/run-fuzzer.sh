#!/bin/sh
# run-fuzzer.sh FUZZER CORPUS SEEDS [libFuzzer options...]
# Runs FUZZER for VX_FUZZ_SECONDS (default 60) on the corpus, which it creates
# and grows, and the seeds, which it only reads; the whole output goes to
# CORPUS.log. Exits non-zero on any finding (crash, sanitizer report, leak,
# timeout, memory limit) and shows the end of the log, which names the file
# the input was written to; otherwise shows the run's figures.
set -u
fuzzer=$1 corpus=$2 seeds=$3
shift 3
mkdir -p "$corpus"
log=$corpus.log
status=0
"$fuzzer" -max_total_time="${VX_FUZZ_SECONDS:-60}" -print_final_stats=1 "$@" \
  "$corpus" "$seeds" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "$(basename "$fuzzer"): exit status $status; replay: $fuzzer ARTIFACT (full log: $log)"
else
  grep -E 'DONE|^stat::number_of_executed_units|^Done ' "$log"
fi
exit "$status"
