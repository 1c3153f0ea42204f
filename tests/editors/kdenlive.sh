#!/usr/bin/env bash
# Kdenlive, started headless (Xvfb) for a fresh user, with the package's
# share folder among its data folders as /usr/share is for an installed
# package: it registers our effect. Kdenlive makes one action per effect it
# loaded and publishes them on D-Bus (org.kde.KMainWindow): the action of
# frei0r.vexelchroma must be there, named "Vexelchroma", and Kdenlive's log
# must not reject the plug-in.
#   kdenlive.sh DEB WORK_DIR
set -uo pipefail
. "$(dirname "$0")/fresh_session.sh"
need kdenlive xvfb-run dbus-run-session gdbus dpkg-deb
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
# Kdenlive does not end on SIGTERM: asked to quit, then killed.
[ -n "$service" ] && call activateAction file_quit >/dev/null 2>&1
for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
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
if grep -E 'frei0r\.vexelchroma|frei0r_vexelchroma' "$work/kdenlive.log" >"$work/rejected.txt"; then
  fail "Kdenlive's log speaks of our effect: $(head -3 "$work/rejected.txt")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "Kdenlive: frei0r.vexelchroma loaded as 'Vexelchroma'"
