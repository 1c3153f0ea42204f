#!/usr/bin/env bash
# Creates a Wine prefix for the tests: no crash dialog (a crash must end the
# test, not wait for a click), the dialog fonts the template names, and no
# Mono or Gecko install prompts.
#   wine-prefix.sh PREFIX [win32|win64]
# Its Windows is the one given, else the one of the build tree that holds it
# (VX_WINE_ARCH in the tree's cache), else 32-bit: with wine64 installed,
# Wine would make a 64-bit one by default, and the 32-bit tree's runs stay in
# a 32-bit Windows. WINEARCH from the caller's environment is not read, so
# that a shell's setting cannot change a tree's Windows.
set -euo pipefail
mkdir -p "$1"; prefix=$(cd "$1" && pwd)
tree_arch=$(sed -n 's/^VX_WINE_ARCH:INTERNAL=//p' "$(dirname "$prefix")/CMakeCache.txt" 2>/dev/null || true)
arch=${2:-${tree_arch:-win32}}
# A prefix of the other Windows (made before the tree said which) is made anew.
if [ -f "$prefix/system.reg" ]; then
  if grep -q -x "#arch=$arch" "$prefix/system.reg"; then exit 0; fi
  rm -rf "$prefix"
fi
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=$arch
wine wineboot -i >/dev/null 2>&1 </dev/null
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
cp /usr/share/wine/fonts/tahoma*.ttf /usr/share/wine/fonts/marlett.ttf \
   "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
wineserver -w
