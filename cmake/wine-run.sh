#!/bin/sh
# Runs a PE program under Wine with the prefix of the build tree it belongs to.
# ctest starts tests inside the build tree, so the tree is found from the
# working directory unless WINEPREFIX is already set.
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$PWD
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  WINEPREFIX="$dir/wineprefix"
  # Made here, the prefix gets the tree's Windows (VX_WINE_ARCH): with wine64
  # installed Wine would make every new prefix 64-bit. One maker at a time.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    arch=$(sed -n 's/^VX_WINE_ARCH:INTERNAL=//p' "$dir/CMakeCache.txt")
    mkdir -p "$WINEPREFIX"
    WINEARCH=${arch:-win32} flock "$WINEPREFIX" "$(dirname "$0")/../scripts/wine-prefix.sh" \
      "$WINEPREFIX" >&2
  fi
fi
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
