#!/bin/sh
# Runs a PE program under Wine with the prefix of the build tree it belongs to.
# ctest starts tests inside the build tree, so the tree is found from the
# working directory unless WINEPREFIX is already set.
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$PWD
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  WINEPREFIX="$dir/wineprefix"
fi
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
