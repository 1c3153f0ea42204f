#!/usr/bin/env bash
# `make fuzz`: every test labelled `fuzz`, all at once, for FUZZ_SECONDS each
# (default 300), each from a seed of its own (FUZZ_SEED, else drawn), then
# each libFuzzer target's seed and figures, and the inputs of its grown
# corpus that add coverage over its committed seeds, with the command that
# commits them. A finding fails the run; the test's output names the input
# it was written to and the seed. A test of either tree joins by carrying
# the label, which keeps it out of make test, and running for
# VX_FUZZ_SECONDS from VX_FUZZ_SEED when that is set.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-300}
export VX_FUZZ_SECONDS=$seconds
if [ -n "${FUZZ_SEED:-}" ]; then export VX_FUZZ_SEED=$FUZZ_SEED; fi
jobs=$(nproc)
limit=$((seconds * 2 + 300))
status=0

labelled() { ctest --test-dir "$1" -N -L fuzz | grep -q 'Total Tests: [1-9]'; }

echo "fuzzing for $seconds s each"
ctest --test-dir "$root/build/native" -L fuzz -j "$jobs" --output-on-failure --timeout "$limit" ||
  status=1

# One line per libFuzzer target: seed, executions, coverage (edges, features),
# corpus; read at once, before anything else can run them again.
for log in "$root"/build/native/fuzz/*_corpus.log; do
  name=$(basename "$log" _corpus.log)
  seed=$(sed -n 's/^INFO: Seed: *//p' "$log" | tail -n 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
  corp=$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$done_line")
  printf '%-10s seed %-10s %12s executions  cov %-6s ft %-6s corpus %s\n' "$name" \
    "${seed:-?}" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}"
done

# What each grown corpus adds over the committed seeds (run-fuzzer.sh merged
# it into a copy of them), and how to commit it.
for worth in "$root"/build/native/fuzz/*_corpus.to_commit; do
  [ -d "$worth" ] || continue
  name=$(basename "$worth" _corpus.to_commit)
  count=$(find "$worth" -type f | wc -l)
  if [ "$count" -eq 0 ]; then
    echo "$name: its corpus adds no coverage over fuzz/seeds/$name"
    continue
  fi
  echo "$name: $count inputs add coverage over fuzz/seeds/$name; to commit them (then name them for what they hold):"
  echo "  cp ${worth#"$root"/}/* fuzz/seeds/$name/ && git add fuzz/seeds/$name"
done

# The Windows tree's, with their whole output, which names every seed they
# ran, from a start of FUZZ_SEED, else drawn here and printed.
if labelled "$root/build/win32"; then
  start=${VX_FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
  echo "Windows tree's fuzz tests from VX_FUZZ_SEED=$start"
  VX_FUZZ_SEED=$start "$root/scripts/with-display.sh" "$root/build/win32/wineprefix" \
    ctest --test-dir "$root/build/win32" -L fuzz -j "$jobs" -V --timeout "$limit" || status=1
fi

exit $status
