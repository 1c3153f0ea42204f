#!/usr/bin/env bash
# Installs everything the build, the tests, the demo and the benchmarks need.
# Idempotent: does nothing when every package is already present.
set -euo pipefail

packages=(
  g++-mingw-w64-i686 g++-mingw-w64-i686-posix g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  wine wine32:i386 fonts-wine xvfb xauth x11-utils
  # The 64-bit frei0r DLL and the 64-bit Wine its tests run under.
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
  cmake ninja-build make g++ clang libclang-rt-14-dev
  googletest libopencv-dev
  frei0r-plugins frei0r-plugins-dev
  ffmpeg imagemagick fonts-dejavu-core gnuplot-nox jq valgrind linux-perf
  python3 zip
  # -m32 builds: g++-12-multilib rather than g++-multilib, which conflicts
  # with every cross compiler; the i386 kernel headers give -m32 its asm/.
  qemu-user g++-12-multilib linux-libc-dev:i386
  # The arm64 tree: Debian's cross compiler; its tests run under qemu-aarch64.
  g++-aarch64-linux-gnu
  # The Debian package and the hosts and editors that load it.
  dpkg-dev lintian melt gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad
  kdenlive shotcut dbus-daemon libglib2.0-bin xdotool
  # Pitivi for its panel's test; dpkg-repack keeps an installed copy of the
  # package while the package test installs its own over it.
  pitivi dpkg-repack
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

# Several builds of one machine may start at once; apt takes one at a time.
exec 9>"${TMPDIR:-/tmp}/vexelchroma-install-deps.lock"
flock 9

missing=()
need_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_i386=1
fi
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ "$need_i386" -eq 0 ] && [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$need_i386" -eq 1 ]; then
  echo "install-deps: adding the i386 architecture"
  "${sudo[@]}" dpkg --add-architecture i386
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Each run logs to a file of its own, kept only when something failed.
log=$(mktemp --tmpdir install-deps.XXXXXX.log)
if ! "${sudo[@]}" apt-get update -qq >"$log" 2>&1; then
  echo "install-deps: apt-get update failed (see $log)" >&2
  exit 1
fi
if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >>"$log" 2>&1; then
  # Find out which package is at fault, one by one, so the message names it.
  for p in "${missing[@]}"; do
    if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$p" >>"$log" 2>&1; then
      echo "install-deps: could not install package '$p' (see $log)" >&2
      exit 1
    fi
  done
fi
rm -f "$log"
echo "install-deps: done"
