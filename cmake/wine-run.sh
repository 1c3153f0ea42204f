#!/bin/sh
# Runs a PE program under Wine with the prefix of the build tree it belongs to.
# ctest starts tests inside the build tree, so the tree is found from the
# working directory unless WINEPREFIX is already set.
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$PWD
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  WINEPREFIX="$dir/wineprefix"
  # Made here, the prefix gets the tree's Windows (scripts/wine-prefix.sh).
  # One maker at a time.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    flock "$WINEPREFIX" "$(dirname "$0")/../scripts/wine-prefix.sh" "$WINEPREFIX" >&2
  fi
fi
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
