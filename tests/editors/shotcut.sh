#!/usr/bin/env bash
# Shotcut, started headless (Xvfb) for a fresh user: it adds our filter.
# Shotcut reads filter folders only from share/shotcut/qml/filters/ beside
# its own program, so it runs here as a relocated copy: its program in a
# folder of the test, whose share/shotcut/ holds the system's folders and
# the package's filter folder. Its log must list the filter as added and
# show no QML error about our files.
#   shotcut.sh DEB WORK_DIR
set -uo pipefail
. "$(dirname "$0")/fresh_session.sh"
deb=$(realpath "$1") work=$2
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
need shotcut xvfb-run dpkg-deb
fresh_session "$work" "$deb"

system=$(dirname "$(dirname "$(readlink -f "$(command -v shotcut)")")")/share/shotcut
copy=$work/shotcut
mkdir -p "$copy/bin" "$copy/share/shotcut/qml/filters"
cp "$(readlink -f "$(command -v shotcut)")" "$copy/bin/shotcut"
for f in "$system"/*; do [ "${f##*/}" = qml ] || ln -s "$f" "$copy/share/shotcut/"; done
for f in "$system"/qml/*; do [ "${f##*/}" = filters ] || ln -s "$f" "$copy/share/shotcut/qml/"; done
for f in "$system"/qml/filters/*; do ln -s "$f" "$copy/share/shotcut/qml/filters/"; done
ours=$copy/share/shotcut/qml/filters/vexelchroma
cp -r "$unpacked/usr/share/shotcut/qml/filters/vexelchroma" "$ours"

log=$work/appdata/shotcut-log.txt
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  "$copy/bin/shotcut" --noupgrade --appdata "$work/appdata" >"$work/shotcut.out" 2>&1 &
runner=$!
# Its log is complete once the main window is up; a minute at most.
for _ in $(seq 120); do
  grep -q 'MainWindow::MainWindow> end' "$log" 2>/dev/null && break
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.5
done
sleep 2
pkill -TERM -P "$runner" >/dev/null 2>&1  # xvfb-run's children: Xvfb and Shotcut
for _ in $(seq 20); do kill -0 "$runner" 2>/dev/null || break; sleep 0.5; done
pkill -KILL -P "$runner" >/dev/null 2>&1
wait "$runner" 2>/dev/null

if ! grep -q 'MainWindow::MainWindow> end' "$log" 2>/dev/null; then
  fail "Shotcut's main window never came up; its output ends:
$(tail -15 "$work/shotcut.out")"
fi
grep -q 'reading filter metadata "vexelchroma" "meta.qml"' "$log" ||
  fail "Shotcut did not read filters/vexelchroma/meta.qml"
grep -q 'added filter "Vexelchroma"' "$log" ||
  fail "Shotcut's log does not list Vexelchroma among the filters it added ($(grep -c 'added filter' "$log") added)"
if grep -F "$ours" "$log" >"$work/errors.txt"; then
  fail "Shotcut logged about our files: $(head -5 "$work/errors.txt")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "Shotcut: added filter Vexelchroma ($(grep -c 'added filter' "$log") filters added)"
