#!/usr/bin/env bash
# Runs a command with its own Xvfb display and a running wineserver for the
# given prefix; stops both afterwards, whatever the command's outcome.
# Usage: with-display.sh PREFIX COMMAND...
set -euo pipefail
mkdir -p "$1"; prefix=$(cd "$1" && pwd); shift

# Xvfb picks a free display itself and writes its number once it listens, so
# two runs at once never share (or tear down) one display.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
stop_wineserver() {
  # -k asks it to end; -w returns once it has.
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$1 wineserver -w >/dev/null 2>&1 || true
}
cleanup() {
  stop_wineserver "$prefix"
  for p in "$prefix"-*; do
    if [ -d "$p" ]; then stop_wineserver "$p"; fi
  done
  kill "$xvfb_pid" >/dev/null 2>&1 || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$number_file"
}
trap cleanup EXIT
display=
for _ in $(seq 200); do
  display=$(tr -dc 0-9 <"$number_file")
  [ -n "$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "with-display: Xvfb did not start (no display number after 10 s)" >&2
  exit 1
fi
export DISPLAY=":$display"

"$(dirname "$0")/wine-prefix.sh" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all
wineserver -p
wine wineboot </dev/null >/dev/null 2>&1
"$@"
