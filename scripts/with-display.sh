#!/usr/bin/env bash
# Runs a command with its own Xvfb display and a running wineserver for the
# given prefix; stops both afterwards, whatever the command's outcome.
# Usage: with-display.sh PREFIX COMMAND...
set -euo pipefail
mkdir -p "$1"; prefix=$(cd "$1" && pwd); shift

display=
for n in $(seq 91 199); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "with-display: no free X display" >&2; exit 1; }

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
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
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.05
done
export DISPLAY=":$display"

"$(dirname "$0")/wine-prefix.sh" "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all
wineserver -p
wine wineboot </dev/null >/dev/null 2>&1
"$@"
