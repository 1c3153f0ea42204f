#!/bin/sh
# Installs the filter from this folder for the user who runs it, no root:
#   ./install.sh [--shotcut SHOTCUT_DIR] [--pitivi PITIVI_DATA_DIR]
#   ./install.sh --uninstall
# vexelchroma.so into ~/.frei0r-1/lib (ffmpeg, GStreamer and MLT search it),
# Kdenlive's description into its per-user effects folder, the Pitivi
# plugin into Pitivi's per-user plugin folder, and, when asked, the Shotcut
# filter folder into a portable Shotcut (the folder that holds its bin/ and
# share/) and the Pitivi panel into Pitivi's data folder (Pitivi reads it
# from there alone; /usr/share/pitivi needs root). A file that is already
# there and was not written by this script is left alone, and nothing is
# installed. What it writes is listed, with each
# file's checksum, in ~/.local/share/vexelchroma-frei0r/installed;
# --uninstall removes those files (unless changed since) and the folders it
# made, if empty.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
manifest=$data/vexelchroma-frei0r/installed

die() { echo "install.sh: $*" >&2; exit 1; }
sum() { sha256sum "$1" | cut -d' ' -f1; }
# listed PATH: the checksum the manifest holds for PATH, or nothing.
listed() {
  if [ -f "$manifest" ]; then awk -v p="$1" '$1 == "file" && substr($0, 71) == p { print $2 }' "$manifest"; fi
}

uninstall() {
  [ -f "$manifest" ] || die "nothing to remove: $manifest is missing"
  kept=0
  while IFS= read -r line; do
    case $line in "file "*) ;; *) continue ;; esac
    want=${line#file } want=${want%% *} path=${line#file * }
    [ -e "$path" ] || continue
    if [ "$(sum "$path")" = "$want" ]; then rm -f "$path" && echo "removed $path"
    else echo "kept $path: changed since it was installed" >&2; kept=1; fi
  done <"$manifest"
  # Folders last, deepest first, and only if empty.
  dirs=$(grep '^dir ' "$manifest" | cut -c5- | sort -r)
  rm -f "$manifest"
  printf '%s\n' "$dirs" | while IFS= read -r dir; do
    if [ -n "$dir" ] && rmdir "$dir" 2>/dev/null; then echo "removed $dir/"; fi
  done
  [ "$kept" -eq 0 ]
}

shotcut='' pitivi=''
while [ $# -gt 0 ]; do
  case $1 in
    --uninstall) uninstall; exit ;;
    --shotcut) [ $# -ge 2 ] || die "--shotcut needs Shotcut's folder"; shotcut=$2; shift 2 ;;
    --pitivi) [ $# -ge 2 ] || die "--pitivi needs Pitivi's data folder"; pitivi=$2; shift 2 ;;
    *) die "unknown argument '$1' (expected --shotcut DIR, --pitivi DIR or --uninstall)" ;;
  esac
done

(cd "$here" && sha256sum --quiet -c SHA256SUMS) || die "the files differ from SHA256SUMS; unpack the tarball again"

# The pairs to install: SOURCE (in this folder) and TARGET.
set -- vexelchroma.so "$HOME/.frei0r-1/lib/vexelchroma.so" \
  kdenlive/frei0r_vexelchroma.xml "$data/kdenlive/effects/frei0r_vexelchroma.xml" \
  pitivi/vexelchroma/vexelchroma.plugin "$data/pitivi/plugins/vexelchroma/vexelchroma.plugin" \
  pitivi/vexelchroma/vexelchroma.py "$data/pitivi/plugins/vexelchroma/vexelchroma.py"
if [ -n "$shotcut" ]; then
  filters=$shotcut/share/shotcut/qml/filters
  [ -d "$filters" ] || die "no $filters: expected the folder of a portable Shotcut (holding bin/ and share/)"
  for f in "$here"/shotcut/vexelchroma/*; do
    set -- "$@" "shotcut/vexelchroma/${f##*/}" "$filters/vexelchroma/${f##*/}"
  done
fi
if [ -n "$pitivi" ]; then
  [ -d "$pitivi/ui/customwidgets" ] ||
    die "no $pitivi/ui/customwidgets: expected Pitivi's data folder (/usr/share/pitivi for Debian's)"
  set -- "$@" pitivi/frei0r-filter-vexelchroma.ui "$pitivi/ui/customwidgets/frei0r-filter-vexelchroma.ui"
fi

# Every target checked before anything is written.
n=$#
while [ $n -gt 0 ]; do
  target=$2
  if [ -e "$target" ] && [ "$(listed "$target")" != "$(sum "$target")" ]; then
    die "$target is there and was not written by this script; not replacing it (move it away first)"
  fi
  set -- "$@" "$1" "$2"; shift 2; n=$((n - 2))
done

# mkdirs DIR: makes DIR and its missing parents, listing each one made.
mkdirs() {
  [ -d "$1" ] && return 0
  mkdirs "$(dirname "$1")"
  mkdir "$1" && made="$made
dir $1"
}
made=''
mkdirs "${manifest%/*}"
[ -f "$manifest" ] || : >"$manifest"
[ -z "$made" ] || echo "${made#?}" >>"$manifest"
while [ $# -gt 0 ]; do
  source=$here/$1 target=$2; shift 2
  made=''
  mkdirs "$(dirname "$target")"
  [ -z "$made" ] || echo "${made#?}" >>"$manifest"
  cp "$source" "$target.tmp.$$" && mv -f "$target.tmp.$$" "$target"
  grep -v -F -x "file $(listed "$target") $target" "$manifest" >"$manifest.tmp" || true
  echo "file $(sum "$target") $target" >>"$manifest.tmp" && mv "$manifest.tmp" "$manifest"
  echo "installed $target"
done
