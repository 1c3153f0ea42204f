#!/bin/sh
# run-fuzzer.sh replay FUZZER SEEDS RUNS SCRATCH [libFuzzer options...]
# run-fuzzer.sh grow FUZZER SEEDS CORPUS [libFuzzer options...]
# Runs FUZZER on the committed seeds, which it only reads, in one of two ways:
# - replay (make test): the same run every time. The seeds are replayed,
#   then RUNS inputs more are made from the fixed seed 1 into SCRATCH, which
#   is emptied first and read by nothing else; no input of an earlier run is
#   read, so no run of make fuzz changes the answer. Addresses feed the
#   coverage too, so the run goes without address space randomisation where
#   the system allows it, and never rereads its folders (which it does on a
#   timer). The whole output goes to SCRATCH.log.
# - grow (make fuzz): VX_FUZZ_SECONDS seconds from the seed VX_FUZZ_SEED,
#   else a drawn one, growing CORPUS, a folder of the build tree; skipped
#   (77) without VX_FUZZ_SECONDS. Then the inputs of CORPUS that add
#   coverage over the seeds (libFuzzer's merge into a copy of them) are put
#   in CORPUS.to_commit and named, with the command that commits them. The
#   whole output goes to CORPUS.log, the merge's to CORPUS.merge.log.
# Either prints the seed first. Exits non-zero on any finding (crash,
# sanitizer report, leak, timeout, memory limit) and shows the end of the
# log, which names the file the input was written to; otherwise shows the
# run's figures.
set -u
mode=$1 fuzzer=$2 seeds=$3
name=$(basename "$fuzzer")
fixed_addresses=
case $mode in
  replay)
    runs=$4 scratch=$5
    shift 5
    rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
    log=$scratch.log
    seed=1
    replayed=$(find "$seeds" -type f | wc -l)
    if setarch -R true 2>/dev/null; then fixed_addresses="setarch -R"; fi ;;
  grow)
    corpus=$4
    shift 4
    if [ -z "${VX_FUZZ_SECONDS:-}" ]; then
      echo "SKIP: $name grows its corpus for VX_FUZZ_SECONDS seconds, which make fuzz sets"
      exit 77
    fi
    # Nothing of an earlier run is named as this one's.
    rm -rf "$corpus.to_commit" && mkdir -p "$corpus" || exit 1
    log=$corpus.log
    seed=${VX_FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
    # libFuzzer reads 0 as "draw one"; this run must know its seed.
    if [ "$seed" -eq 0 ]; then seed=1; fi ;;
  *)
    echo "run-fuzzer.sh: expected replay or grow, got '$mode'" >&2
    exit 2 ;;
esac
echo "$name: seed $seed"
status=0
# libFuzzer writes new inputs into its first folder.
if [ "$mode" = replay ]; then
  $fixed_addresses "$fuzzer" -seed="$seed" -print_final_stats=1 -runs=$((replayed + runs)) \
    -reload=0 "$@" "$scratch" "$seeds" >"$log" 2>&1 || status=$?
else
  "$fuzzer" -seed="$seed" -print_final_stats=1 -max_total_time="$VX_FUZZ_SECONDS" \
    "$@" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
fi
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "$name: exit status $status, seed $seed; replay: $fuzzer ARTIFACT (full log: $log)"
  exit "$status"
fi
grep -E 'DONE|^stat::number_of_executed_units|^Done ' "$log"
[ "$mode" = grow ] || exit 0

# What the corpus adds over the seeds: merged into a copy of them, the
# files the merge adds (named for their bytes) are the ones worth keeping.
worth=$corpus.to_commit merged=$corpus.merged
rm -rf "$worth" "$merged" && mkdir -p "$worth" && cp -R "$seeds/." "$merged" || exit 1
if ! "$fuzzer" -merge=1 "$@" "$merged" "$corpus" >"$corpus.merge.log" 2>&1; then
  tail -n 20 "$corpus.merge.log"
  echo "$name: the merge of $corpus into the seeds failed (full log: $corpus.merge.log)"
  exit 1
fi
for f in "$merged"/*; do
  [ -e "$seeds/${f##*/}" ] || mv "$f" "$worth/"
done
rm -rf "$merged"
count=$(find "$worth" -type f | wc -l)
if [ "$count" -eq 0 ]; then
  echo "$name: the corpus adds no coverage over $seeds"
else
  echo "$name: $count inputs of the corpus add coverage over the seeds:"
  for f in "$worth"/*; do echo "  ${f##*/} ($(wc -c <"$f") bytes)"; done
  echo "$name: to commit them: cp $worth/* $seeds/"
fi
