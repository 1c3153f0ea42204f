#!/usr/bin/env bash
# `make test`: every tree configured, built and tested at once, each in the
# background with its share of the processors; then one line per tree and
# the log of any tree that failed. Each tree's whole output goes to
# build/logs/TREE.log. The wall time is that of the longest tree.
# Usage: run-tests.sh [TREE...]   (default: every tree with a test preset)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logs=$root/build/logs

# The trees and how make test runs them come from their test presets in
# CMakePresets.json: every tree that has one, its weight (its share of the
# processors) and the tree whose build its tests wait for (after), in the
# preset's vendor.vexelchroma; ctest's own arguments are the preset's. A
# Wine tree (VX_WINE_ARCH in its cache) gets one Xvfb and one wineserver
# around its whole ctest run.
presets=$root/CMakePresets.json
cd "$root" || exit 2
tree_lines=$(jq -r '.testPresets[] | select(.hidden != true) |
  [.name, (.vendor.vexelchroma.weight // "-"), (.vendor.vexelchroma.after // "-")] | @tsv' \
  "$presets") || { echo "run-tests: cannot read the trees from $presets" >&2; exit 2; }

cores=$(nproc)
declare -A weight after
names=()
while IFS=$'\t' read -r name w a; do
  names+=("$name")
  weight[$name]=$w
  after[$name]=$a
done <<<"$tree_lines"
for name in "${names[@]}"; do
  [[ ${weight[$name]} =~ ^[1-9][0-9]*$ ]] ||
    { echo "run-tests: test preset $name: expected a weight of 1 or more, got '${weight[$name]}'" >&2; exit 2; }
  [ "${after[$name]}" = - ] || [ -n "${weight[${after[$name]}]:-}" ] ||
    { echo "run-tests: test preset $name: waits for '${after[$name]}', which is no tree" >&2; exit 2; }
done
if [ $# -gt 0 ]; then names=("$@"); fi
total=0
for name in "${names[@]}"; do
  if [ -z "${weight[$name]:-}" ]; then
    echo "run-tests: no tree '$name' (trees: ${!weight[*]})" >&2
    exit 2
  fi
  total=$((total + weight[$name]))
done

# A tree's share: its part of the processors, rounded up, at least one, so
# that on two cores every tree still runs (one job each) and on many the
# larger trees get more.
share() { echo $(((cores * weight[$1] + total - 1) / total)); }

# One tree from configuring to the end of its tests, in the foreground of
# its own log. Each step's time goes to the log's last lines.
run_tree() {
  local name=$1 jobs around=()
  jobs=$(share "$name")
  local waits_for=${after[$name]}
  local start=$SECONDS
  echo "== $name: configure and build (-j $jobs)"
  cmake --preset "$name" >/dev/null || return 1
  if ! cmake --build --preset "$name" -j "$jobs"; then
    touch "$logs/$name.unbuilt"
    return 1
  fi
  touch "$logs/$name.built"
  local built=$SECONDS
  if grep -q '^VX_WINE_ARCH:' "$root/build/$name/CMakeCache.txt"; then
    around=("$root/scripts/with-display.sh" "$root/build/$name/wineprefix")
  fi
  if [ "$waits_for" != - ] && [[ " ${names[*]} " == *" $waits_for "* ]]; then
    echo "== $name: waiting for $waits_for's build"
    while [ ! -e "$logs/$waits_for.built" ]; do
      if [ -e "$logs/$waits_for.unbuilt" ]; then
        echo "== $name: $waits_for did not build; its tests need it" >&2
        return 1
      fi
      sleep 1
    done
  fi
  echo "== $name: tests (-j $jobs)"
  "${around[@]}" ctest --preset "$name" -j "$jobs"
  local status=$?
  echo "== $name: build $((built - start)) s, tests $((SECONDS - built)) s"
  return $status
}

mkdir -p "$logs"
rm -f "$logs"/*.built "$logs"/*.unbuilt
echo "make test: ${names[*]} at once on $cores processors; logs in ${logs#"$root"/}/"
declare -A pid
# An interrupted run stops every tree and all it started, whatever process
# group a step made for itself (timeout(1) makes one); the display's script
# then stops its Xvfb and wineserver.
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}
stop_trees() {
  local -a all=()
  for p in "${pid[@]}"; do
    # shellcheck disable=SC2207  # pids: one word each
    all+=("$p" $(descendants "$p"))
  done
  kill -TERM "${all[@]}" 2>/dev/null
  wait
  echo "make test: interrupted; logs in ${logs#"$root"/}/" >&2
  exit 130
}
trap stop_trees INT TERM
start=$SECONDS
for name in "${names[@]}"; do
  run_tree "$name" >"$logs/$name.log" 2>&1 &
  pid[$name]=$!
done

declare -A status
for name in "${names[@]}"; do
  wait "${pid[$name]}"
  status[$name]=$?
done

# The summary: one line per tree from the end of its log.
echo
failed=()
all_passed=0 all_failed=0 all_skipped=0
for name in "${names[@]}"; do
  log=$logs/$name.log
  result=passed
  if [ "${status[$name]}" -ne 0 ]; then
    result=FAILED
    failed+=("$name")
  fi
  tests=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
  if [[ $tests =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    # ctest counts a skipped test among the passed ones and lists it apart.
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log")
    all_failed=$((all_failed + BASH_REMATCH[1]))
    all_skipped=$((all_skipped + skipped))
    all_passed=$((all_passed + BASH_REMATCH[2] - BASH_REMATCH[1] - skipped))
  fi
  times=$(sed -n 's/^== [^:]*: \(build .*\)/\1/p' "$log" | tail -n 1)
  printf '%-11s %-6s  %-50s %s\n' "$name" "$result" "${tests:-(no tests ran)}" "$times"
done
echo "all trees: $((SECONDS - start)) s"

# A failing tree's log, less the progress lines and what went well.
for name in "${failed[@]}"; do
  echo
  echo "==== $name failed. build/logs/$name.log without the progress lines and passed tests:"
  grep -vE '^\[[0-9]+/[0-9]+\] |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed |^ +Start +[0-9]+: ' \
    "$logs/$name.log"
done
# The whole run's count, in the plain form that tools read.
echo
echo "tests: $all_passed passed, $all_failed failed, $all_skipped skipped"
[ ${#failed[@]} -eq 0 ]
