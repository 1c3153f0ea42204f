# Sourced by the shell tests that render with melt. On a busy machine melt's
# own loop can miss the start or the end of its consumer's thread: it then
# quits having written nothing, or waits for ever (MLT 7.12's melt, with or
# without a filter, when several start at once on few processors).

# melt_render OUT COMMAND...: COMMAND (melt and its arguments, or a program
# that runs it) renders into OUT. A run that ends with OUT empty, or that two
# minutes do not end, is made again, three times in all; melt's own failure
# is not, and ends it.
melt_render() {
  local out=$1 try status
  shift
  for try in 1 2 3; do
    rm -f "$out"
    timeout 120 "$@"
    status=$?
    if [ "$status" -eq 0 ] && [ -s "$out" ]; then return 0; fi
    [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || return "$status"
    echo "melt_render: run $try left $out empty (exit status $status)" >&2
  done
  return 1
}
