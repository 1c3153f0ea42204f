#!/usr/bin/env bash
# Kdenlive keeps a crash lock, kdenlivelock, in the temporary folder and
# removes it only when it has finished starting; a Kdenlive killed before
# then (a timeout, a failed run, a user's own) leaves it, and every later
# Kdenlive that finds it asks "Kdenlive crashed on last startup" before its
# main window. The Kdenlive test runs with a temporary folder of its own:
# given a TMPDIR holding a stale lock, it must still pass and leave the lock
# as it was.
#   kdenlive_stale_lock.sh PACKAGE WORK_DIR
set -uo pipefail
work=$2
rm -rf "$work" && mkdir -p "$work/tmp" || exit 1
lock=$work/tmp/kdenlivelock
: >"$lock" && touch -d @1700000000 "$lock"
TMPDIR=$work/tmp bash "$(dirname "$0")/kdenlive.sh" "$1" "$work/run" ||
  { echo "FAIL: with a stale kdenlivelock in TMPDIR, expected the Kdenlive test to pass, got a failure" >&2; exit 1; }
[ "$(stat -c %Y "$lock" 2>/dev/null)" = 1700000000 ] ||
  { echo "FAIL: expected the stale $lock left as it was, got $(ls -l --time-style=+%s "$lock" 2>&1)" >&2; exit 1; }
echo "Kdenlive: a stale kdenlivelock in TMPDIR reaches no run"
