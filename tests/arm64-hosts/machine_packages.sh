#!/usr/bin/env bash
# What scripts/install-deps.sh installs on an arm64 machine (for `make bench`
# there): none of the x86-64 machine's Windows and cross toolchains, Wine or
# i386 packages, and every package it does name resolves, with its
# dependencies, in Debian's arm64 archive (apt simulates the install in the
# arm64 hosts' apt state, which it only reads).
#   machine_packages.sh SOURCE_DIR APT_STATE_DIR WORK_DIR
set -uo pipefail
source=$(cd "$1" && pwd) state=$2 work=$3
rm -rf "$work" && mkdir -p "$work/bin" && work=$(cd "$work" && pwd) || exit 1
. "$source/tests/support/failures.sh"  # fail, $failures

printf '#!/bin/sh\necho aarch64\n' >"$work/bin/uname" && chmod +x "$work/bin/uname"
if ! PATH=$work/bin:$PATH "$source/scripts/install-deps.sh" --list >"$work/list" 2>"$work/list.log"; then
  echo "FAIL: install-deps.sh --list on an aarch64 machine failed: $(cat "$work/list.log")" >&2
  exit 1
fi
x86=$(grep -E ':i386$|^wine|mingw|multilib|-aarch64-linux-gnu$' "$work/list")
[ -z "$x86" ] || fail "the aarch64 machine's packages: expected none of x86-64's, got: $x86"
for p in cmake g++ ffmpeg melt valgrind frei0r-plugins; do
  grep -qx "$p" "$work/list" || fail "the aarch64 machine's packages: expected $p among them"
done

mapfile -t packages <"$work/list"
if ! "$source/scripts/foreign-apt.sh" arm64 "$state" -q -s --no-install-recommends install \
     "${packages[@]}" >"$work/simulate.log" 2>&1; then
  fail "the aarch64 machine's packages do not all install from Debian's arm64 archive:
$(grep -E '^E:|has no installation candidate|Unable to locate|Depends:' "$work/simulate.log" | head -10)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "install-deps on an aarch64 machine: ${#packages[@]} packages, all of them in Debian's arm64 archive"
