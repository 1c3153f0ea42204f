# Sourced by the shell tests: `fail MESSAGE...` says what went wrong on
# stderr and counts it in $failures; the test ends by that count.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
