#!/usr/bin/env bash
# Kdenlive, started headless (Xvfb) for a fresh user. With the package, its
# share folder is among Kdenlive's data folders as /usr/share is for an
# installed package; with the tarball, install.sh puts our description into
# the user's effects folder and the filter into ~/.frei0r-1/lib. Either way
# the system's share folder is seen without any vexelchroma description an
# installed package may have put there, and the dynamic loader's log must
# show that Kdenlive loaded our vexelchroma.so and no other.
# Kdenlive makes one action per effect it loaded and publishes them on D-Bus
# (org.kde.KMainWindow): the action of frei0r.vexelchroma must be there,
# named "Vexelchroma". Through the same interface the effect goes onto the
# master's effect stack, and a click on its "save effect" button, as a user
# would, makes Kdenlive ask for a name (its dialog found by its title) and
# write the effect as it holds it into the user's effects folder: there the
# channel must be a list of 0, 0.5 and 1 shown as Red, Green and Blue, red by
# default (without our description Kdenlive records a bare number from 0 to
# 1).
#   kdenlive.sh PACKAGE WORK_DIR      (PACKAGE: the .deb or the tarball)
set -uo pipefail
. "$(dirname "$0")/fresh_session.sh"
need kdenlive Xvfb dbus-run-session gdbus dpkg-deb xdotool import python3
fresh_session "$1" "$2"
ours_xml=kdenlive/effects/frei0r_vexelchroma.xml
mirror_without /usr/share "$work/share" "$ours_xml"
if [ "$kind" = package ]; then
  export XDG_DATA_DIRS=$unpacked/usr/share:$work/share
  ours_so=$FREI0R_PATH/vexelchroma.so
else
  by_hand_alone
  export XDG_DATA_DIRS=$work/share
  "$installer" >"$work/install.log" 2>&1 || { echo "FAIL: install.sh failed: $(tail -5 "$work/install.log")" >&2; exit 1; }
  ours_so=$HOME/.frei0r-1/lib/vexelchroma.so
fi

# Inside the session bus: start Kdenlive, wait for its main window on D-Bus
# and for its effects' actions, ask for the effect's name, save the effect
# from the master's stack, then end it.
cat >"$work/session.sh" <<'SESSION'
set -u
. "$FRESH_SESSION"  # wait_for
LD_DEBUG=files LD_DEBUG_OUTPUT=$WORK/ld kdenlive >"$WORK/kdenlive.log" 2>&1 &
pid=$!
call() { gdbus call --session --dest "org.kde.kdenlive-$pid" --object-path /kdenlive/MainWindow_1 \
           --method "org.kde.KMainWindow.$1" "${@:2}"; }
# Its window reaches D-Bus before the effects' actions are made: ready when
# their count holds from one look to the next.
count=0
effects_loaded() {
  kill -0 "$pid" 2>/dev/null || return 0
  call actions >"$WORK/actions.txt" 2>/dev/null || return 1
  local last=$count
  count=$(grep -o "'transition_[^']*'" "$WORK/actions.txt" | wc -l)
  [ "$count" -gt 0 ] && [ "$count" -eq "$last" ] && sleep 0.5 &&
    [ "$(call actions 2>/dev/null | grep -o "'transition_[^']*'" | wc -l)" -eq "$count" ]
}
wait_for 120 effects_loaded
# A window of Kdenlive's asking a question before its main window (such as
# "Kdenlive crashed on last startup") is named for the record.
xdotool search --name . getwindowname %@ 2>/dev/null | sort -u >"$WORK/windows.txt"
[ -s "$WORK/actions.txt" ] && call actionToolTip transition_frei0r.vexelchroma >"$WORK/name.txt"
saved=$XDG_DATA_HOME/kdenlive/effects/vexelchroma-saved.xml
dialog() { dialog=$(xdotool search --onlyvisible --name '^Save Effect' 2>/dev/null | head -1); [ -n "$dialog" ]; }
if [ -s "$WORK/actions.txt" ] && call activateAction master_effects >/dev/null &&
   call activateAction transition_frei0r.vexelchroma >/dev/null; then
  # The save button in the header of the first effect of the stack, where a
  # fresh configuration lays it out on a 1280x1024 screen (Kdenlive's widgets
  # are not windows of their own); clicked until its dialog comes up.
  for _ in $(seq 20); do
    xdotool mousemove 981 535 click 1
    wait_for 3 dialog && break
  done
  if [ -n "${dialog:-}" ]; then
    xdotool type --window "$dialog" vexelchroma-saved
    xdotool key --window "$dialog" Return
    wait_for 20 test -f "$saved"
  fi
fi
import -window root "$WORK/screen.png"
# Kdenlive ends on no signal but KILL, and quitting would ask about the
# changed project; nothing of this fresh user's needs keeping.
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
SESSION
FRESH_SESSION=$(dirname "$(realpath "$0")")/fresh_session.sh WORK=$work \
  with_display timeout 200 dbus-run-session -- bash "$work/session.sh" >"$work/session.log" 2>&1

if [ -e "$TMPDIR/kdenlivelock" ] && grep -q '^Question' "$work/windows.txt" 2>/dev/null; then
  fail "Kdenlive found a crash lock, $TMPDIR/kdenlivelock, and asks about it instead of starting"
fi
grep -q "Can not create a socket for launching a KIO worker" "$work/kdenlive.log" 2>/dev/null &&
  fail "Kdenlive could not make its file worker's socket in $XDG_RUNTIME_DIR (a socket path is at most 107 bytes)"
if [ ! -s "$work/actions.txt" ]; then
  fail "Kdenlive's main window never came up on D-Bus (its windows: $(paste -sd';' "$work/windows.txt" 2>/dev/null)); its log ends:
$(tail -15 "$work/kdenlive.log" 2>/dev/null)"
else
  grep -q "'transition_frei0r.vexelchroma'" "$work/actions.txt" ||
    fail "Kdenlive has no action for frei0r.vexelchroma among its $(grep -o "'transition_[^']*'" "$work/actions.txt" | wc -l) effect actions (its windows: $(paste -sd';' "$work/windows.txt" 2>/dev/null))"
  name=$(cat "$work/name.txt" 2>/dev/null)
  [ "$name" = "('Vexelchroma',)" ] || fail "the effect's name in Kdenlive: expected 'Vexelchroma', got $name"
fi
loaded=$(cat "$work"/ld.* 2>/dev/null | sed -n 's/.*file=\([^ ]*vexelchroma\.so\) .*/\1/p' | sort -u)
[ "$loaded" = "$ours_so" ] || fail "Kdenlive: expected it to load $ours_so, got '${loaded:-nothing}'"
saved=$XDG_DATA_HOME/kdenlive/effects/vexelchroma-saved.xml
if [ ! -f "$saved" ]; then
  fail "Kdenlive wrote no effect file when asked to save the master's effect (see $work/screen.png)"
else
  got=$(python3 - "$saved" <<'PY'
import sys
import xml.etree.ElementTree as ET
effect = ET.parse(sys.argv[1]).getroot()
for p in effect.iter("parameter"):
    labels = p.findtext("paramlistdisplay", "")
    print(f"tag={effect.get('tag')} name={p.get('name')} type={p.get('type')} "
          f"values={p.get('paramlist')} labels={labels} default={p.get('default')}")
PY
)
  want="tag=frei0r.vexelchroma name=channel type=list values=0;0.5;1 labels=Red,Green,Blue default=0"
  [ "$got" = "$want" ] || fail "the effect as Kdenlive saved it: expected
$want
got
$got"
fi
# What Kdenlive says of an effect it drops.
if grep -E '(not available|invalid|unsupported|[Ee]rror).*vexelchroma' "$work/kdenlive.log" \
     >"$work/rejected.txt"; then
  fail "Kdenlive's log rejects our effect: $(head -3 "$work/rejected.txt")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "Kdenlive ($kind): frei0r.vexelchroma loaded as 'Vexelchroma', its channel a choice of Red, Green, Blue"
