#!/usr/bin/env bash
# `make test`: every tree configured, built and tested at once, each in the
# background with its share of the processors; then one line per tree and
# the log of any tree that failed. Each tree's whole output goes to
# build/logs/TREE.log. The wall time is that of the longest tree.
# Usage: run-tests.sh [TREE...]   (default: every tree below)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logs=$root/build/logs

# One line a tree: its preset; its weight, its share of the processors
# (about its share of the tests' processor time, so that the trees end
# together; frei0r's few long tests need two of sixteen); then how its tests
# run: `display` for one Xvfb and one wineserver around the whole ctest run,
# `after=TREE` to start them once that tree is built (they read its
# programs), NAME=VALUE words for their environment, and ctest's arguments
# of its own.
trees=(
  "win32       5  display after=win64"
  "win64       2  display after=frei0r WINEARCH=win64"
  "native      4"
  "frei0r      2"
  "emulated64  3  -L emulated"
  "emulated32  2  -L emulated"
)

cores=$(nproc)
declare -A weight how
names=()
for line in "${trees[@]}"; do
  read -r name w rest <<<"$line"
  names+=("$name")
  weight[$name]=$w
  how[$name]=$rest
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
  local name=$1 jobs
  jobs=$(share "$name")
  local -a args around=() environment=()
  read -r -a args <<<"${how[$name]}"
  if [ "${args[0]:-}" = display ]; then
    around=("$root/scripts/with-display.sh" "$root/build/$name/wineprefix")
    args=("${args[@]:1}")
  fi
  local after=
  if [[ ${args[0]:-} == after=* ]]; then
    after=${args[0]#after=}
    args=("${args[@]:1}")
  fi
  while [[ ${args[0]:-} =~ ^[A-Z_][A-Z0-9_]*= ]]; do
    environment+=("${args[0]}")
    args=("${args[@]:1}")
  done
  local start=$SECONDS
  echo "== $name: configure and build (-j $jobs)"
  cmake --preset "$name" >/dev/null || return 1
  if ! cmake --build --preset "$name" -j "$jobs"; then
    touch "$logs/$name.unbuilt"
    return 1
  fi
  touch "$logs/$name.built"
  local built=$SECONDS
  if [ -n "$after" ] && [ -n "${weight[$after]:-}" ] && [[ " ${names[*]} " == *" $after "* ]]; then
    echo "== $name: waiting for $after's build"
    while [ ! -e "$logs/$after.built" ]; do
      if [ -e "$logs/$after.unbuilt" ]; then
        echo "== $name: $after did not build; its tests need it" >&2
        return 1
      fi
      sleep 1
    done
  fi
  echo "== $name: tests (-j $jobs)"
  env "${environment[@]}" "${around[@]}" ctest --test-dir "$root/build/$name" -j "$jobs" \
    --output-on-failure --timeout 300 -LE fuzz "${args[@]}"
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
