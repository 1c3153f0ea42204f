#!/bin/sh
# run-fuzzer.sh FUZZER CORPUS SEEDS RUNS [libFuzzer options...]
# Runs FUZZER on the corpus in the build tree and the committed seeds, which
# it only reads, in one of two ways:
# - VX_FUZZ_SECONDS unset (make test): the same run every time. The corpus
#   and the seeds are replayed, then RUNS inputs more are made from the fixed
#   seed 1; the new inputs are dropped, so the next run replays the same.
#   Addresses feed the coverage too, so the run goes without address space
#   randomisation where the system allows it, and never rereads its folders
#   (which it does on a timer).
# - VX_FUZZ_SECONDS set (make fuzz): that many seconds from the seed
#   VX_FUZZ_SEED, else a drawn one, growing the corpus.
# Either prints the seed first; the whole output goes to CORPUS.log. Exits
# non-zero on any finding (crash, sanitizer report, leak, timeout, memory
# limit) and shows the end of the log, which names the file the input was
# written to; otherwise shows the run's figures.
set -u
fuzzer=$1 corpus=$2 seeds=$3 runs=$4
shift 4
mkdir -p "$corpus"
log=$corpus.log
fixed_addresses=
if [ -n "${VX_FUZZ_SECONDS:-}" ]; then
  seed=${VX_FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
  # libFuzzer reads 0 as "draw one"; this run must know its seed.
  if [ "$seed" -eq 0 ]; then seed=1; fi
  set -- -max_total_time="$VX_FUZZ_SECONDS" "$@" "$corpus" "$seeds"
else
  seed=1
  # libFuzzer writes new inputs into its first folder.
  scratch=$corpus.new
  rm -rf "$scratch"
  mkdir -p "$scratch"
  replayed=$(find "$corpus" "$seeds" -type f | wc -l)
  set -- -runs=$((replayed + runs)) -reload=0 "$@" "$scratch" "$corpus" "$seeds"
  if setarch -R true 2>/dev/null; then fixed_addresses="setarch -R"; fi
fi
echo "$(basename "$fuzzer"): seed $seed"
status=0
$fixed_addresses "$fuzzer" -seed="$seed" -print_final_stats=1 "$@" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "$(basename "$fuzzer"): exit status $status, seed $seed; replay: $fuzzer ARTIFACT (full log: $log)"
else
  grep -E 'DONE|^stat::number_of_executed_units|^Done ' "$log"
fi
exit "$status"
