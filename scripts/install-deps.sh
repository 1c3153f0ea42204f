#!/usr/bin/env bash
# Installs everything the build, the tests, the demo and the benchmarks need.
# Idempotent: does nothing when every package is already present.
#   install-deps.sh          install what is missing
#   install-deps.sh --list   print the packages this machine gets, one a line
# On a machine that is not x86-64 (an arm64 one, for `make bench` there) the
# Windows and cross toolchains, Wine and the i386 architecture are left out:
# the trees that need them cannot run there.
set -euo pipefail

packages=(
  cmake ninja-build make g++ clang libclang-rt-14-dev
  googletest libopencv-dev
  frei0r-plugins frei0r-plugins-dev
  ffmpeg imagemagick fonts-dejavu-core gnuplot-nox jq valgrind linux-perf
  python3 zip xvfb xauth x11-utils
  # The Debian package and the hosts and editors that load it.
  dpkg-dev lintian melt gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-bad
  kdenlive shotcut dbus-daemon libglib2.0-bin xdotool
  # Pitivi for its panel's test.
  pitivi
  # flatpak, for what install.sh --flatpak writes: the per-user overrides of
  # the editors' Flatpak apps (the apps themselves are not installed).
  flatpak
)
x86_64_packages=(
  g++-mingw-w64-i686 g++-mingw-w64-i686-posix g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  wine wine32:i386 fonts-wine
  # The 64-bit frei0r DLL and the 64-bit Wine its tests run under.
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
  # -m32 builds: g++-12-multilib rather than g++-multilib, which conflicts
  # with every cross compiler; the i386 kernel headers give -m32 its asm/.
  qemu-user g++-12-multilib linux-libc-dev:i386
  # The arm64 tree: Debian's cross compiler; its tests run under qemu-aarch64.
  g++-aarch64-linux-gnu
)
x86_64=0
if [ "$(uname -m)" = x86_64 ]; then
  x86_64=1
  packages+=("${x86_64_packages[@]}")
fi
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

# Several builds of one machine may start at once; apt takes one at a time.
exec 9>"${TMPDIR:-/tmp}/vexelchroma-install-deps.lock"
flock 9

missing=()
need_i386=0
if [ "$x86_64" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_i386=1
fi
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

# MLT's source, which the Windows editors' folder test builds for MinGW
# (apt-get source in the build tree): a deb-src entry for the system's own
# release, in a file of its own, only when no deb-src names that release;
# its index fetched when it is not there yet.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
src_list=/etc/apt/sources.list.d/vexelchroma-deb-src.sources
need_src=0 need_update=0
if [ -n "$codename" ]; then
  need_src=1
  while read -r release index; do
    [ "$release" = "$codename" ] || continue
    need_src=0 need_update=1
    if compgen -G "$index*" >/dev/null; then need_update=0; break; fi
  done < <(apt-get indextargets --format '$(RELEASE) $(FILENAME)' 'Identifier: Sources' 2>/dev/null)
fi

if [ "$need_i386" -eq 0 ] && [ "${#missing[@]}" -eq 0 ] && [ "$need_src" -eq 0 ] &&
   [ "$need_update" -eq 0 ]; then
  exit 0
fi

if [ "$need_src" -eq 1 ]; then
  # The same archive as the release's binary packages.
  uri=$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' "Release: $codename" \
          'Component: main' | head -n 1)
  echo "install-deps: adding source packages of $codename ($src_list)"
  {
    echo "Types: deb-src"
    echo "URIs: ${uri:-http://deb.debian.org/debian/}"
    echo "Suites: $codename"
    echo "Components: main"
    if [ -f /usr/share/keyrings/debian-archive-keyring.gpg ]; then
      echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
    fi
  } | "${sudo[@]}" tee "$src_list" >/dev/null
fi

if [ "$need_i386" -eq 1 ]; then
  echo "install-deps: adding the i386 architecture"
  "${sudo[@]}" dpkg --add-architecture i386
fi

if [ "${#missing[@]}" -gt 0 ]; then echo "install-deps: installing ${missing[*]}"; fi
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
