#!/usr/bin/env bash
# install.sh --flatpak for a fresh user: what it leaves in the overrides of
# the Flatpak Kdenlive and Shotcut, as `flatpak override --user --show` reads
# them, and what --uninstall leaves. The apps themselves cannot be installed
# here (no Flathub), so the test reads flatpak's own view of the overrides
# and gives the FREI0R_PATH they set to Debian's melt, which must find the
# filter through it. Each case starts from overrides of the user's own:
# install.sh must keep the user's keys, add to the user's FREI0R_PATH rather
# than replace it, leave a folder the user already granted or refused, and
# --uninstall must give back exactly the files the user had; a FREI0R_PATH
# the user changed afterwards is kept, and after another install given back.
#   flatpak.sh TARBALL WORK_DIR
set -uo pipefail
. "$(dirname "$0")/fresh_session.sh"
need flatpak melt
fresh_session "$1" "$2"
unset FLATPAK_USER_DIR
mine=$HOME/.frei0r-1/lib
overrides=$XDG_DATA_HOME/flatpak/overrides
kdenlive_xml=$HOME/.var/app/org.kde.kdenlive/data/kdenlive/effects/frei0r_vexelchroma.xml
shotcut_panel=$HOME/.var/app/org.shotcut.Shotcut/data/Meltytech/Shotcut/extensions/filters/vexelchroma
source_dir=$(dirname "$(realpath "$0")")/../..

# shown APP GROUP KEY: the key's value as flatpak shows APP's overrides.
shown() {
  flatpak override --user --show "$1" 2>/dev/null |
    awk -v g="[$2]" -v k="$3" '/^\[/ { in_group = ($0 == g); next }
      in_group && index($0, k "=") == 1 { print substr($0, length(k) + 2) }'
}
# own APP ARGS...: the user's own override of APP, made by flatpak itself.
own() { flatpak override --user "${@:2}" "$1" || fail "flatpak override --user ${*:2} $1 failed"; }
run_install() {  # LOG ARGS...: install.sh ARGS, its output in LOG; its status
  "$installer" "${@:2}" >"$work/$1" 2>&1
}

# One case a line: the name; the user's own overrides of Kdenlive and of
# Shotcut beforehand ("-" for none; arguments of flatpak override); the
# FREI0R_PATH each must have after install.sh --flatpak; its folders entry.
# @MINE@ is ~/.frei0r-1/lib.
cases=(
  "fresh|-|-|/app/lib/frei0r-1:@MINE@|/app/lib/frei0r-1:@MINE@|~/.frei0r-1/lib:ro;|~/.frei0r-1/lib:ro;"
  "keys of the user's own|--env=MY_VAR=1 --filesystem=~/Videos|--env=FREI0R_PATH=/app/lib/frei0r-1:/opt/mine --talk-name=org.example.Mine|/app/lib/frei0r-1:@MINE@|/app/lib/frei0r-1:/opt/mine:@MINE@|~/Videos;~/.frei0r-1/lib:ro;|~/.frei0r-1/lib:ro;"
  "folder already granted or refused|--nofilesystem=~/.frei0r-1/lib|--filesystem=~/.frei0r-1/lib:rw --env=FREI0R_PATH=@MINE@:/app/lib/frei0r-1|/app/lib/frei0r-1:@MINE@|@MINE@:/app/lib/frei0r-1|!~/.frei0r-1/lib;|~/.frei0r-1/lib;"
)
apps=(org.kde.kdenlive org.shotcut.Shotcut)
for c in "${cases[@]}"; do
  IFS='|' read -r name own_k own_s path_k path_s folders_k folders_s <<<"${c//@MINE@/$mine}"
  rm -rf "$HOME" && mkdir -p "$HOME" || exit 1
  # shellcheck disable=SC2086 # the arguments of flatpak override, split
  { [ "$own_k" = - ] || own org.kde.kdenlive $own_k; [ "$own_s" = - ] || own org.shotcut.Shotcut $own_s; }
  mkdir -p "$work/before"
  for app in "${apps[@]}"; do
    rm -f "$work/before/$app"
    [ -f "$overrides/$app" ] && cp "$overrides/$app" "$work/before/$app"
  done

  run_install install.log --flatpak || fail "$name: install.sh --flatpak failed: $(tail -5 "$work/install.log")"
  for i in 0 1; do
    app=${apps[$i]} want_path=$path_k want_folders=$folders_k
    [ "$i" -eq 1 ] && want_path=$path_s want_folders=$folders_s
    got=$(shown "$app" Environment FREI0R_PATH)
    [ "$got" = "$want_path" ] || fail "$name: $app's FREI0R_PATH: expected $want_path, got '$got'"
    got=$(shown "$app" Context filesystems)
    [ "$got" = "$want_folders" ] || fail "$name: $app's folders: expected $want_folders, got '$got'"
  done
  cmp -s "$kdenlive_xml" "$source_dir/packaging/kdenlive/frei0r_vexelchroma.xml" ||
    fail "$name: expected Kdenlive's description in its Flatpak data folder, $kdenlive_xml"
  for f in "$source_dir"/packaging/shotcut/vexelchroma/*; do
    cmp -s "$shotcut_panel/${f##*/}" "$f" || fail "$name: expected $shotcut_panel/${f##*/}, the package's"
  done

  # Again: nothing is added twice.
  cp -r "$overrides" "$work/after-first"
  run_install again.log --flatpak || fail "$name: install.sh --flatpak a second time failed: $(tail -5 "$work/again.log")"
  diff -r "$work/after-first" "$overrides" >"$work/again.diff" ||
    fail "$name: a second install.sh --flatpak changed the overrides: $(head -5 "$work/again.diff")"
  rm -rf "$work/after-first"

  # melt, given the FREI0R_PATH the Flatpak Kdenlive would start with.
  FREI0R_PATH=$(shown org.kde.kdenlive Environment FREI0R_PATH) melt -query filters >"$work/melt.txt" 2>&1
  grep -qx '  - frei0r.vexelchroma' "$work/melt.txt" ||
    fail "$name: melt with Kdenlive's Flatpak FREI0R_PATH ($(shown org.kde.kdenlive Environment FREI0R_PATH)) does not list frei0r.vexelchroma"

  run_install uninstall.log --uninstall || fail "$name: install.sh --uninstall failed: $(tail -5 "$work/uninstall.log")"
  for app in "${apps[@]}"; do
    if [ -f "$work/before/$app" ]; then
      cmp -s "$work/before/$app" "$overrides/$app" ||
        fail "$name: after --uninstall, expected $app's overrides as the user had them:
$(cat "$work/before/$app")
got
$(cat "$overrides/$app" 2>/dev/null || echo '(no file)')"
    elif [ -e "$overrides/$app" ]; then
      fail "$name: after --uninstall, expected no overrides of $app, as before; got
$(cat "$overrides/$app")"
    fi
  done
  [ ! -e "$HOME/.var" ] || fail "$name: --uninstall left $(find "$HOME/.var" | head -3)"
done

# A FREI0R_PATH the user changed after install.sh set it is kept, said so,
# and --uninstall fails; the rest still goes.
rm -rf "$HOME" && mkdir -p "$HOME" || exit 1
run_install install.log --flatpak || fail "changed since: install.sh --flatpak failed: $(tail -5 "$work/install.log")"
own org.kde.kdenlive --env=FREI0R_PATH=/app/lib/frei0r-1:/opt/changed
if run_install uninstall.log --uninstall; then
  fail "changed since: expected --uninstall to fail over the user's FREI0R_PATH, got success"
fi
grep -q "kept FREI0R_PATH in $overrides/org.kde.kdenlive: changed since" "$work/uninstall.log" ||
  fail "changed since: expected --uninstall to say it kept FREI0R_PATH, got: $(cat "$work/uninstall.log")"
[ "$(shown org.kde.kdenlive Environment FREI0R_PATH)" = /app/lib/frei0r-1:/opt/changed ] ||
  fail "changed since: expected the user's FREI0R_PATH kept, got '$(shown org.kde.kdenlive Environment FREI0R_PATH)'"
[ -z "$(shown org.kde.kdenlive Context filesystems)" ] ||
  fail "changed since: expected our folder entry removed all the same, got '$(shown org.kde.kdenlive Context filesystems)'"
[ ! -e "$overrides/org.shotcut.Shotcut" ] || fail "changed since: expected Shotcut's overrides gone, got $(cat "$overrides/org.shotcut.Shotcut")"

# Changed, then installed again (an update): the user's value is the one to
# give back, and nothing is said to be changed.
rm -rf "$HOME" && mkdir -p "$HOME" || exit 1
run_install install.log --flatpak || fail "changed, then again: install.sh --flatpak failed: $(tail -5 "$work/install.log")"
own org.kde.kdenlive --env=FREI0R_PATH=/app/lib/frei0r-1:/opt/changed
run_install again.log --flatpak || fail "changed, then again: the second install.sh --flatpak failed: $(tail -5 "$work/again.log")"
[ "$(shown org.kde.kdenlive Environment FREI0R_PATH)" = "/app/lib/frei0r-1:/opt/changed:$mine" ] ||
  fail "changed, then again: expected /app/lib/frei0r-1:/opt/changed:$mine, got '$(shown org.kde.kdenlive Environment FREI0R_PATH)'"
run_install uninstall.log --uninstall ||
  fail "changed, then again: expected --uninstall to succeed, got: $(grep -v '^removed' "$work/uninstall.log")"
[ "$(shown org.kde.kdenlive Environment FREI0R_PATH)" = /app/lib/frei0r-1:/opt/changed ] ||
  fail "changed, then again: expected the user's /app/lib/frei0r-1:/opt/changed back, got '$(shown org.kde.kdenlive Environment FREI0R_PATH)'"

[ "$failures" -eq 0 ] || exit 1
echo "install.sh --flatpak: ${#cases[@]} cases of the user's own overrides kept and given back; a FREI0R_PATH changed since kept, or given back after another install"
