#!/usr/bin/env bash
# The tarball installed by hand for a fresh user with no package and no
# root: its install.sh puts the filter into ~/.frei0r-1/lib, Kdenlive's
# description into the user's effects folder and Pitivi's plugin into the
# user's plugin folder; ffmpeg, GStreamer and MLT then find the filter with
# no FREI0R_PATH, and each loads that copy (the dynamic loader's log names
# the file) and gives lutrgb's frame for every channel. install.sh refuses
# to replace a file it did not write, and --uninstall leaves nothing in the
# user's folders. Where a user has installed the package, MLT searches the
# system's folder before the user's and would load that copy: the test then
# runs in a private copy of the system (private_system.sh) with the package
# removed there only, or, without root or password-less sudo for that, is
# skipped.
#   by_hand_hosts.sh TARBALL WORK_DIR
set -uo pipefail
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
. "$here/host_frames.sh"  # input_frames, make_input, check
. "$here/../support/failures.sh"  # fail, $failures
tarball=$(realpath "$1") work=$(realpath -m "$2")
installed() { dpkg-query -W -f='${Status}' vexelchroma-frei0r 2>/dev/null | grep -q 'ok installed'; }
if [ "${VX_PRIVATE_SYSTEM:-}" != "$work/private" ]; then
  for tool in ffmpeg gst-launch-1.0 gst-inspect-1.0 melt sha256sum; do
    command -v "$tool" >/dev/null ||
      { echo "FAIL: cannot check the by-hand install: $tool not installed (scripts/install-deps.sh)" >&2; exit 1; }
  done
  rm -rf "$work" && mkdir -p "$work" || exit 1
  if installed; then
    if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
      echo "SKIP: vexelchroma-frei0r is installed on this system, MLT would load its copy, and hiding it needs root or password-less sudo"
      exit 77
    fi
    exec bash "$here/private_system.sh" "$work/private" bash "$here/by_hand_hosts.sh" "$@"
  fi
elif installed; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo -n); fi
  "${sudo[@]}" dpkg -r vexelchroma-frei0r >"$work/hide.log" 2>&1 ||
    { echo "FAIL: could not remove the installed vexelchroma-frei0r from the private copy: $(tail -3 "$work/hide.log")" >&2; exit 1; }
  echo "by hand: the installed vexelchroma-frei0r removed from a private copy of the system"
fi
cd "$work" || exit 1

export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work/tmp
mkdir -p "$HOME" "$TMPDIR"
unset FREI0R_PATH
export GST_REGISTRY=$work/gst-registry.bin
mkdir unpacked && tar -xzf "$tarball" -C unpacked || { echo "FAIL: could not unpack $tarball" >&2; exit 1; }
installer=$(echo "$work"/unpacked/*/install.sh)
mine=$HOME/.frei0r-1/lib/vexelchroma.so
kdenlive=$XDG_DATA_HOME/kdenlive/effects/frei0r_vexelchroma.xml
pitivi=$XDG_DATA_HOME/pitivi/plugins/vexelchroma/vexelchroma.plugin

# A file of the user's own where the filter goes: install.sh writes nothing.
mkdir -p "${mine%/*}" && echo "the user's own" >"$mine"
if "$installer" >refused.log 2>&1; then
  fail "install.sh over the user's own $mine: expected a refusal, got success"
fi
grep -q "was not written by this script" refused.log ||
  fail "install.sh over the user's own file: expected it to say why, got: $(cat refused.log)"
[ "$(cat "$mine")" = "the user's own" ] || fail "install.sh changed the user's own $mine"
[ ! -e "$kdenlive" ] || fail "install.sh refused, yet wrote $kdenlive"
rm -rf "$HOME/.frei0r-1"

# On a machine of another processor: install.sh refuses, and writes nothing.
other=aarch64
[ "$(uname -m)" != aarch64 ] || other=x86_64
mkdir -p other-machine && printf '#!/bin/sh\necho %s\n' "$other" >other-machine/uname &&
  chmod +x other-machine/uname
if PATH=$work/other-machine:$PATH "$installer" >other-machine.log 2>&1; then
  fail "install.sh on an $other machine: expected a refusal, got success"
fi
grep -q "take the tarball for $other" other-machine.log ||
  fail "install.sh on an $other machine: expected it to name the tarball to take, got: $(cat other-machine.log)"
[ ! -e "$HOME/.frei0r-1" ] && [ ! -e "$kdenlive" ] ||
  fail "install.sh refused on an $other machine, yet wrote into $HOME"

"$installer" >install.log 2>&1 || fail "install.sh failed: $(tail -5 install.log)"
for f in "$mine" "$kdenlive" "$pitivi"; do [ -f "$f" ] || fail "install.sh: expected $f, which is missing"; done
"$installer" >again.log 2>&1 || fail "install.sh a second time (over its own files) failed: $(tail -5 again.log)"

gst-inspect-1.0 frei0r-filter-vexelchroma >gst-inspect.txt 2>&1 ||
  fail "gst-inspect-1.0 does not find frei0r-filter-vexelchroma: $(head -3 gst-inspect.txt)"
melt -query filters >melt-filters.txt 2>melt.log; grep -qx '  - frei0r.vexelchroma' melt-filters.txt ||
  fail "melt -query filters does not list frei0r.vexelchroma"
make_input 336x181 "$input_frames" in-336x181.rgba || { echo "FAIL: could not make the input" >&2; exit 1; }
# host value channel-expected
cases=("ffmpeg 0 red" "ffmpeg 0.5 green" "ffmpeg 1 blue" "gstreamer 0 red" "gstreamer 0.5 green"
       "gstreamer 1 blue" "mlt 0 red" "mlt 0.5 green" "mlt 1 blue")
for c in "${cases[@]}"; do
  read -r host value channel <<<"$c"
  mkdir -p "ld/$host"
  LD_DEBUG=files LD_DEBUG_OUTPUT=$work/ld/$host/log check "$host" 336x181 "$value" "$channel"
done
# Which vexelchroma.so each host loaded: the user's copy, and only that.
for host in ffmpeg gstreamer mlt; do
  loaded=$(cat "ld/$host"/log.* 2>/dev/null | sed -n 's/.*file=\([^ ]*vexelchroma\.so\) .*/\1/p' | sort -u)
  [ "$loaded" = "$mine" ] || fail "$host: expected it to load $mine, got '${loaded:-nothing}'"
done

"$installer" --uninstall >uninstall.log 2>&1 || fail "install.sh --uninstall failed: $(tail -5 uninstall.log)"
left=$(cd "$HOME" && find . -path ./.cache -prune -o -print | grep -v '^\.$' | grep -v '^\./\.cache$')
# What the hosts keep for themselves (MLT's and GStreamer's caches) is theirs.
[ -z "$left" ] || fail "install.sh --uninstall left in the home folder:
$left"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "by hand: install.sh refused the user's own file; ffmpeg, GStreamer and MLT loaded the user's copy and equal lutrgb; --uninstall left nothing"
