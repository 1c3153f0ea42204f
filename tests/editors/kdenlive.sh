#!/usr/bin/env bash
# Kdenlive, started headless (Xvfb) for a fresh user, with the package's
# share folder among its data folders as /usr/share is for an installed
# package: it loads our description. Kdenlive makes one action per effect it
# loaded and publishes them on D-Bus (org.kde.KMainWindow): the action of
# frei0r.vexelchroma must be there, named "Vexelchroma". Through the same
# interface the effect goes onto the master's effect stack, and a click on
# its "save effect" button, as a user would, makes Kdenlive write the effect
# as it holds it into the user's effects folder: there the channel must be a
# list of 0, 0.5 and 1 shown as Red, Green and Blue, red by default (without
# our description Kdenlive records a bare number from 0 to 1).
#   kdenlive.sh DEB WORK_DIR
set -uo pipefail
. "$(dirname "$0")/fresh_session.sh"
need kdenlive xvfb-run dbus-run-session gdbus dpkg-deb xdotool import python3
fresh_session "$1" "$2"
export XDG_DATA_DIRS=$unpacked/usr/share:/usr/share

# Inside the session bus: start Kdenlive, wait for its main window on D-Bus,
# ask for its actions and the effect's name, then end it.
cat >"$work/session.sh" <<'SESSION'
set -u
kdenlive >"$WORK/kdenlive.log" 2>&1 &
pid=$!
call() { gdbus call --session --dest "$service" --object-path /kdenlive/MainWindow_1 \
           --method "org.kde.KMainWindow.$1" "${@:2}"; }
# Its window reaches D-Bus before the effects' actions are made: wait until
# their count holds for a second.
service= count=0
for _ in $(seq 120); do
  service=$(gdbus call --session --dest org.freedesktop.DBus --object-path / \
              --method org.freedesktop.DBus.ListNames | grep -o "org\.kde\.kdenlive-$pid")
  if [ -n "$service" ] && call actions >"$WORK/actions.txt" 2>/dev/null; then
    last=$count
    count=$(grep -o "'transition_[^']*'" "$WORK/actions.txt" | wc -l)
    [ "$count" -gt 0 ] && [ "$count" -eq "$last" ] && break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 1
done
[ -s "$WORK/actions.txt" ] && call actionToolTip transition_frei0r.vexelchroma >"$WORK/name.txt"
saved=$XDG_DATA_HOME/kdenlive/effects/vexelchroma-saved.xml
if [ -n "$service" ] && call activateAction master_effects >/dev/null &&
   call activateAction transition_frei0r.vexelchroma >/dev/null; then
  # Where a fresh configuration lays it out on a 1280x1024 screen: the save
  # button in the header of the first effect of the stack. Kdenlive then asks
  # for the name to save it under.
  for _ in $(seq 10); do
    sleep 2
    xdotool mousemove 981 535 click 1
    sleep 1
    xdotool type vexelchroma-saved
    xdotool key Return
    sleep 1
    [ -f "$saved" ] && break
  done
fi
import -window root "$WORK/screen.png"
# Kdenlive ends on no signal but KILL, and quitting would ask about the
# changed project; nothing of this fresh user's needs keeping.
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
SESSION
WORK=$work timeout 150 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  dbus-run-session -- bash "$work/session.sh" >"$work/session.log" 2>&1

if [ ! -s "$work/actions.txt" ]; then
  fail "Kdenlive's main window never came up on D-Bus; its log ends:
$(tail -15 "$work/kdenlive.log" 2>/dev/null)"
else
  grep -q "'transition_frei0r.vexelchroma'" "$work/actions.txt" ||
    fail "Kdenlive has no action for frei0r.vexelchroma among its $(grep -o "'transition_[^']*'" "$work/actions.txt" | wc -l) effect actions"
  name=$(cat "$work/name.txt" 2>/dev/null)
  [ "$name" = "('Vexelchroma',)" ] || fail "the effect's name in Kdenlive: expected 'Vexelchroma', got $name"
fi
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
echo "Kdenlive: frei0r.vexelchroma loaded as 'Vexelchroma', its channel a choice of Red, Green, Blue"
