#!/bin/sh
# Installs the filter from this folder for the user who runs it, no root:
#   ./install.sh [--shotcut SHOTCUT_DIR] [--pitivi PITIVI_DATA_DIR] [--flatpak]
#   ./install.sh --uninstall
# vexelchroma.so into ~/.frei0r-1/lib (ffmpeg, GStreamer and MLT search it),
# Kdenlive's description into its per-user effects folder and the Pitivi
# plugin into Pitivi's per-user plugin folder. When asked:
# --shotcut: a portable Shotcut (the folder that holds its bin/, lib/ and
#   share/) starts through a launcher that sets FREI0R_PATH to its own
#   lib/frei0r-1, so the plug-in goes there too, and the filter folder into
#   its share/shotcut/qml/filters;
# --pitivi: the Pitivi panel into Pitivi's data folder (Pitivi reads it from
#   there alone; /usr/share/pitivi needs root);
# --flatpak: the Flatpak Kdenlive and Shotcut, whose FREI0R_PATH names only
#   /app/lib/frei0r-1: a per-user override (flatpak override --user) that
#   adds ~/.frei0r-1/lib to it and lets the app read that folder, and the
#   Kdenlive description and the Shotcut filter folder in each app's data
#   folder.
# A file that is already there and was not written by this script is left
# alone, and nothing is installed. What it writes is listed, with each file's
# checksum, in ~/.local/share/vexelchroma-frei0r/installed, with the override
# keys it set and the values they replaced; --uninstall removes those files
# (unless changed since) and the folders it made, if empty, and takes back
# its override keys (unless changed since), leaving the user's own.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
manifest=$data/vexelchroma-frei0r/installed
mine=$HOME/.frei0r-1/lib
# Where `flatpak override --user` keeps each app's overrides, and the
# folder-access entry it writes for ours (flatpak reads the ~ itself).
overrides=${FLATPAK_USER_DIR:-$data/flatpak}/overrides
# shellcheck disable=SC2088
access='~/.frei0r-1/lib:ro'
flatpak_apps='org.kde.kdenlive org.shotcut.Shotcut'

die() { echo "install.sh: $*" >&2; exit 1; }
sum() { sha256sum "$1" | cut -d' ' -f1; }
# listed PATH: the checksum the manifest holds for PATH, or nothing.
listed() {
  if [ -f "$manifest" ]; then awk -v p="$1" '$1 == "file" && substr($0, 71) == p { print $2 }' "$manifest"; fi
}

# key FILE GROUP KEY: the key's value in a key file (as flatpak writes its
# overrides); fails when the key is not there.
key() {
  [ -f "$1" ] && awk -v g="[$2]" -v k="$3" '
    /^\[/ { in_group = ($0 == g); next }
    in_group && index($0, k "=") == 1 { print substr($0, length(k) + 2); found = 1; exit }
    END { exit !found }' "$1"
}
# set_key FILE GROUP KEY [VALUE]: the key, which is there, set to VALUE, or
# removed without one; a group left empty goes with its blank lines, and a
# file left empty goes. Every other line stays as it was.
set_key() {
  awk -v g="[$2]" -v k="$3" -v v="${4-}" -v remove=$(($# < 4)) '
    { line[NR] = $0 }
    /^\[/ { group = $0; start[group] = NR }
    { in_group[NR] = group }
    group == g && index($0, k "=") == 1 { if (remove) drop[NR] = 1; else line[NR] = k "=" v }
    group == g && !drop[NR] && !/^\[/ && /[^ \t]/ { used = 1 }
    END {
      for (i = 1; i <= NR; ++i) {
        if (in_group[i] == g && !used && (i == start[g] || line[i] !~ /[^ \t]/)) continue
        if (!drop[i]) out[++n] = line[i]
      }
      # The blank line that came before a group now gone, at the end.
      while (!used && n > 0 && out[n] !~ /[^ \t]/) --n
      for (i = 1; i <= n; ++i) print out[i]
    }' "$1" >"$1.tmp.$$"
  if grep -q '[^[:space:]]' "$1.tmp.$$"; then mv -f "$1.tmp.$$" "$1"; else rm -f "$1.tmp.$$" "$1"; fi
}
# has_access LIST: whether flatpak's `;`-ended list of folders already says
# anything of our folder (given in any mode, or refused: the user's choice
# stands).
has_access() {
  printf '%s' "$1" | tr ';' '\n' | sed 's/^!//; s/:[a-z]*$//' | grep -q -x -F "${access%:ro}"
}

# take_back_override APP KEY SET WAS: KEY of APP's override, set by install.sh
# to SET over the user's =VALUE (WAS; "-" for none), back to that unless
# changed since.
take_back_override() {
  file=$overrides/$1
  case $2 in
    FREI0R_PATH)
      now=$(key "$file" Environment FREI0R_PATH) || return 0
      if [ "$now" != "$3" ]; then
        echo "kept FREI0R_PATH in $file: changed since it was installed" >&2; kept=1
      elif [ "$4" = - ]; then set_key "$file" Environment FREI0R_PATH && echo "removed FREI0R_PATH from $file"
      else set_key "$file" Environment FREI0R_PATH "${4#=}" && echo "restored FREI0R_PATH in $file"; fi ;;
    filesystems)
      now=$(key "$file" Context filesystems) || return 0
      left=$(printf '%s' "$now" | tr ';' '\n' | grep -v -x -F "$3" | tr '\n' ';') || true
      [ "$left" = "$now" ] && return 0
      if [ -n "$left" ]; then set_key "$file" Context filesystems "$left"; else set_key "$file" Context filesystems; fi
      echo "removed $3 from the folders of $file" ;;
  esac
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
  # override APP KEY WAS SET: one line a key, values tab-separated; the
  # last set first, so that each is compared with what it set.
  tab=$(printf '\t')
  while IFS="$tab" read -r what app name was set; do
    [ "$what" = override ] && take_back_override "$app" "$name" "$set" "$was"
  done <<OVERRIDES
$(awk '/^override\t/ { line[++n] = $0 } END { while (n > 0) print line[n--] }' "$manifest")
OVERRIDES
  # Folders last, deepest first, and only if empty.
  dirs=$(grep '^dir ' "$manifest" | cut -c5- | sort -r)
  rm -f "$manifest"
  printf '%s\n' "$dirs" | while IFS= read -r dir; do
    if [ -n "$dir" ] && rmdir "$dir" 2>/dev/null; then echo "removed $dir/"; fi
  done
  [ "$kept" -eq 0 ]
}

shotcut='' pitivi='' flatpak=0
while [ $# -gt 0 ]; do
  case $1 in
    --uninstall) uninstall; exit ;;
    --shotcut) [ $# -ge 2 ] || die "--shotcut needs Shotcut's folder"; shotcut=$2; shift 2 ;;
    --pitivi) [ $# -ge 2 ] || die "--pitivi needs Pitivi's data folder"; pitivi=$2; shift 2 ;;
    --flatpak) flatpak=1; shift ;;
    *) die "unknown argument '$1' (expected --shotcut DIR, --pitivi DIR, --flatpak or --uninstall)" ;;
  esac
done

(cd "$here" && sha256sum --quiet -c SHA256SUMS) || die "the files differ from SHA256SUMS; unpack the tarball again"
# The tarball of another processor gives a library that every host passes
# over without a word: refuse it here instead.
case $(od -An -tu2 -j18 -N2 "$here/vexelchroma.so" | tr -d ' ') in
  62) built=x86_64 ;;
  183) built=aarch64 ;;
  *) built=unknown ;;
esac
machine=$(uname -m)
[ "$built" = "$machine" ] ||
  die "this vexelchroma.so is for $built and this machine is $machine: take the tarball for $machine"
if [ "$flatpak" -eq 1 ]; then
  command -v flatpak >/dev/null || die "--flatpak needs the flatpak command, which is not installed"
fi

# The pairs to install: SOURCE (in this folder) and TARGET.
set -- vexelchroma.so "$mine/vexelchroma.so" \
  kdenlive/frei0r_vexelchroma.xml "$data/kdenlive/effects/frei0r_vexelchroma.xml" \
  pitivi/vexelchroma/vexelchroma.plugin "$data/pitivi/plugins/vexelchroma/vexelchroma.plugin" \
  pitivi/vexelchroma/vexelchroma.py "$data/pitivi/plugins/vexelchroma/vexelchroma.py"
# $panel: the filters folders, one a line, that get Shotcut's filter folder.
panel=''
if [ -n "$shotcut" ]; then
  filters=$shotcut/share/shotcut/qml/filters
  [ -d "$filters" ] || die "no $filters: expected the folder of a portable Shotcut (holding bin/, lib/ and share/)"
  set -- "$@" vexelchroma.so "$shotcut/lib/frei0r-1/vexelchroma.so"
  panel=$filters
fi
if [ -n "$pitivi" ]; then
  [ -d "$pitivi/ui/customwidgets" ] ||
    die "no $pitivi/ui/customwidgets: expected Pitivi's data folder (/usr/share/pitivi for Debian's)"
  set -- "$@" pitivi/frei0r-filter-vexelchroma.ui "$pitivi/ui/customwidgets/frei0r-filter-vexelchroma.ui"
fi
if [ "$flatpak" -eq 1 ]; then
  # Inside the sandbox each app's XDG_DATA_HOME is ~/.var/app/APP/data.
  set -- "$@" kdenlive/frei0r_vexelchroma.xml \
    "$HOME/.var/app/org.kde.kdenlive/data/kdenlive/effects/frei0r_vexelchroma.xml"
  # Shotcut reads panels there from 26.6.25 on; earlier ones only inside
  # the app, where no user can add one.
  panel="$panel
$HOME/.var/app/org.shotcut.Shotcut/data/Meltytech/Shotcut/extensions/filters"
fi
while IFS= read -r dir; do
  [ -n "$dir" ] || continue
  for f in "$here"/shotcut/vexelchroma/*; do
    set -- "$@" "shotcut/vexelchroma/${f##*/}" "$dir/vexelchroma/${f##*/}"
  done
done <<PANELS
$panel
PANELS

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

# The overrides: FREI0R_PATH keeps what the app or the user set first and
# adds ours; the app may read our folder unless the user said otherwise.
# Each key set is listed with the value it replaced (=VALUE, or "-").
if [ "$flatpak" -eq 1 ]; then
  for app in $flatpak_apps; do
    file=$overrides/$app
    if was=$(key "$file" Environment FREI0R_PATH); then set=${was:+$was:}$mine was="=$was"
    else was=- set=/app/lib/frei0r-1:$mine; fi
    case ":${was#=}:" in
      *":$mine:"*) ;;
      *) flatpak override --user --env="FREI0R_PATH=$set" "$app" ||
           die "flatpak override --user --env=FREI0R_PATH=$set $app failed"
         # A value the user set since an earlier run is theirs now: that
         # run's line goes.
         awk -v a="$app" -F '\t' '!($1 == "override" && $2 == a && $3 == "FREI0R_PATH")' \
           "$manifest" >"$manifest.tmp" && mv "$manifest.tmp" "$manifest"
         printf 'override\t%s\tFREI0R_PATH\t%s\t%s\n' "$app" "$was" "$set" >>"$manifest"
         echo "set FREI0R_PATH=$set for $app" ;;
    esac
    folders=$(key "$file" Context filesystems) || folders=''
    if ! has_access "$folders"; then
      flatpak override --user --filesystem="$access" "$app" ||
        die "flatpak override --user --filesystem=$access $app failed"
      printf 'override\t%s\tfilesystems\t-\t%s\n' "$app" "$access" >>"$manifest"
      echo "let $app read ${access%:ro}"
    fi
  done
fi
