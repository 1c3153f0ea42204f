#!/usr/bin/env bash
# Shotcut, started headless (Xvfb) for a fresh user: it adds our filter and
# shows its panel. Shotcut reads filter folders only from
# share/shotcut/qml/filters/ beside its own program, so it runs here as a
# relocated copy: its program in a folder of the test, whose share/shotcut/
# holds the system's folders and the package's filter folder. With the
# tarball the copy is laid out as Shotcut's portable build and started
# through a launcher that sets what the portable build's launcher sets
# (FREI0R_PATH=DIR/lib/frei0r-1, MLT's module, data and profile folders in
# DIR), so MLT reads DIR/lib/frei0r-1 and not ~/.frei0r-1/lib: there
# install.sh --shotcut DIR puts the plug-in and the filter folder. It opens
# shotcut_project.mlt, whose output carries the filter; a click on the
# timeline's Output and one on the Filters tab show the filter's panel, as a
# user would. Its log must list the filter as added and show no QML error
# about our files, Shotcut must have compiled our ui.qml (its QML disk cache
# keeps each file it loaded, our buttons' names among its strings) and the
# dynamic loader's log must show it loaded our vexelchroma.so and no other.
# Shotcut's player draws nothing under Xvfb, so the frame is the one its
# export makes: melt-7 beside its program, in the launcher's environment,
# renders the project's first frame, whose colour 60 90 c0 must come out as
# 00 90 00 (green kept). Then install.sh --uninstall must take
# the plug-in and the panel out of the copy and leave its own plug-ins.
#   shotcut.sh PACKAGE WORK_DIR      (PACKAGE: the .deb or the tarball)
set -uo pipefail
. "$(dirname "$0")/fresh_session.sh"
. "$(dirname "$0")/../support/melt.sh"  # melt_render
need shotcut Xvfb dpkg-deb xdotool import
fresh_session "$1" "$2"
# An installed package changes nothing here: FREI0R_PATH names the copy's
# lib/frei0r-1 alone, and the copy's filters folder leaves out the system's
# vexelchroma.

system=$(dirname "$(dirname "$(readlink -f "$(command -v shotcut)")")")/share/shotcut
copy=$work/shotcut
mkdir -p "$copy/bin" "$copy/lib" "$copy/share/shotcut/qml/filters"
cp "$(readlink -f "$(command -v shotcut)")" "$copy/bin/shotcut"
for f in "$system"/*; do [ "${f##*/}" = qml ] || ln -s "$f" "$copy/share/shotcut/"; done
for f in "$system"/qml/*; do [ "${f##*/}" = filters ] || ln -s "$f" "$copy/share/shotcut/qml/"; done
ours=$copy/share/shotcut/qml/filters/vexelchroma
# The system's own vexelchroma folder, there while the package is installed
# (by the package test of another tree), is left out: ours stands alone.
for f in "$system"/qml/filters/*; do
  [ "$f" = "$system/qml/filters/vexelchroma" ] || ln -s "$f" "$copy/share/shotcut/qml/filters/"
done
if [ "$kind" = package ]; then
  cp -r "$unpacked/usr/share/shotcut/qml/filters/vexelchroma" "$ours"
  launch=$copy/bin/shotcut melt=melt ours_so=$FREI0R_PATH/vexelchroma.so
else
  # The portable build's own MLT and frei0r-plugins, here the system's.
  modules=$(dirname "$(dpkg -L libmlt7 | grep '/mlt-7/libmltcore\.so$')")
  ln -s "$modules" "$copy/lib/mlt-7" && ln -s /usr/share/mlt-7 "$copy/share/mlt-7" || exit 1
  mkdir -p "$copy/lib/frei0r-1" "$copy/lib/ladspa"
  for f in /usr/lib/frei0r-1/*.so; do
    [ "${f##*/}" = vexelchroma.so ] || ln -s "$f" "$copy/lib/frei0r-1/"
  done
  # Shotcut's export runs melt-7 beside its own program, in its own
  # environment (src/jobs/meltjob.cpp).
  cp "$(readlink -f "$(command -v melt)")" "$copy/bin/melt-7"
  # What the portable build's launcher sets (Shotcut's scripts/build-shotcut.sh
  # writes it), but PYTHONHOME, which only its bundled Python reads; the
  # same for melt-7, as the export starts it.
  for program in shotcut melt-7; do
    cat >"$copy/$program" <<LAUNCHER
#!/bin/sh
INSTALL_DIR=\$(dirname "\$(readlink -f "\$0")")
export LD_LIBRARY_PATH="\$INSTALL_DIR/lib":\$LD_LIBRARY_PATH
export MLT_REPOSITORY="\$INSTALL_DIR/lib/mlt-7"
export MLT_DATA="\$INSTALL_DIR/share/mlt-7"
export MLT_PROFILES_PATH="\$INSTALL_DIR/share/mlt-7/profiles"
export MLT_MOVIT_PATH="\$INSTALL_DIR/share/movit"
export FREI0R_PATH="\$INSTALL_DIR/lib/frei0r-1"
export LADSPA_PATH="\$INSTALL_DIR/lib/ladspa"
cd "\$INSTALL_DIR"
export QT_PLUGIN_PATH="lib/qt5"
export QML2_IMPORT_PATH="lib/qml"
exec bin/$program "\$@"
LAUNCHER
    chmod +x "$copy/$program"
  done
  "$installer" --shotcut "$copy" >"$work/install.log" 2>&1 ||
    { echo "FAIL: install.sh --shotcut $copy failed: $(tail -5 "$work/install.log")" >&2; exit 1; }
  launch=$copy/shotcut melt=$copy/melt-7 ours_so=$copy/lib/frei0r-1/vexelchroma.so
fi

log=$work/appdata/shotcut-log.txt
cat >"$work/session.sh" <<'SESSION'
set -u
. "$FRESH_SESSION"  # wait_for
LD_DEBUG=files LD_DEBUG_OUTPUT=$WORK/ld "$LAUNCH" --noupgrade --appdata "$WORK/appdata" "$PROJECT" \
  >"$WORK/shotcut.out" 2>&1 &
pid=$!
# The panel's file, compiled: UTF-16 strings in the cache.
panel_loaded() {
  grep -a -q -P 'v\x00e\x00x\x00e\x00l\x00c\x00h\x00r\x00o\x00m\x00a\x00G\x00r\x00e\x00e\x00n' \
    "$XDG_CACHE_HOME"/Meltytech/Shotcut/qmlcache/*.qmlc 2>/dev/null
}
opened() {
  ! kill -0 "$pid" 2>/dev/null ||
    grep -q 'MainWindow::open> "'"$PROJECT"'"' "$WORK/appdata/shotcut-log.txt" 2>/dev/null
}
wait_for 60 opened
# Where a fresh configuration lays them out on a 1280x1024 screen (Shotcut's
# widgets are not windows of their own): the timeline's Output header and
# the Filters tab under the playlist; clicked until the panel is loaded.
for _ in $(seq 15); do
  xdotool mousemove 29 484 click 1 mousemove 103 397 click 1
  wait_for 3 panel_loaded && break
done
import -window root "$WORK/screen.png"
kill "$pid" 2>/dev/null
wait_for 10 eval '! kill -0 "$pid" 2>/dev/null'
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
panel_loaded && touch "$WORK/panel-loaded"
exit 0
SESSION
FRESH_SESSION=$(dirname "$(realpath "$0")")/fresh_session.sh WORK=$work LAUNCH=$launch \
  PROJECT=$(dirname "$(realpath "$0")")/shotcut_project.mlt \
  with_display timeout 150 bash "$work/session.sh" >"$work/session.log" 2>&1

if ! grep -q 'MainWindow::MainWindow> end' "$log" 2>/dev/null; then
  fail "Shotcut's main window never came up; its output ends:
$(tail -15 "$work/shotcut.out")"
fi
grep -q 'reading filter metadata "vexelchroma" "meta.qml"' "$log" ||
  fail "Shotcut did not read filters/vexelchroma/meta.qml"
grep -q 'added filter "Vexelchroma"' "$log" ||
  fail "Shotcut's log does not list Vexelchroma among the filters it added ($(grep -c 'added filter' "$log") added)"
[ -f "$work/panel-loaded" ] ||
  fail "Shotcut did not load our ui.qml when the filter was selected (see $work/screen.png)"
if grep -F "$ours" "$log" >"$work/errors.txt"; then
  fail "Shotcut logged about our files: $(head -5 "$work/errors.txt")"
fi
loaded=$(cat "$work"/ld.* 2>/dev/null | sed -n 's/.*file=\([^ ]*vexelchroma\.so\) .*/\1/p' | sort -u)
[ "$loaded" = "$ours_so" ] || fail "Shotcut: expected it to load $ours_so, got '${loaded:-nothing}'"

# No frame dropping (real_time=-1): a busy machine must not lose the frame.
melt_render "$work/frame.rgba" "$melt" -quiet "$(dirname "$(realpath "$0")")/shotcut_project.mlt" out=0 \
  -consumer "avformat:$work/frame.rgba" f=rawvideo vcodec=rawvideo pix_fmt=rgba an=1 real_time=-1 \
  >"$work/melt.log" 2>&1 ||
  fail "Shotcut's melt could not render the project: $(tail -3 "$work/melt.log")"
pixels=$(od -An -v -tx1 -w4 "$work/frame.rgba" 2>/dev/null | sort | uniq -c | sort -rn)
[ "$(stat -c %s "$work/frame.rgba" 2>/dev/null)" = $((320 * 240 * 4)) ] && [ "$(wc -l <<<"$pixels")" -eq 1 ] &&
  [[ $pixels == *" 00 90 00 ff" ]] ||
  fail "the project's frame through Shotcut's melt: expected 76800 pixels 00 90 00 ff, got (count, pixel)
$(head -3 <<<"$pixels")"

if [ "$kind" = by-hand ]; then
  "$installer" --uninstall >"$work/uninstall.log" 2>&1 ||
    fail "install.sh --uninstall failed: $(tail -5 "$work/uninstall.log")"
  for f in "$ours_so" "$ours"; do [ ! -e "$f" ] || fail "install.sh --uninstall left $f"; done
  [ -L "$copy/lib/frei0r-1/glow.so" ] || fail "install.sh --uninstall took the portable Shotcut's own plug-ins"
fi

[ "$failures" -eq 0 ] || exit 1
echo "Shotcut ($kind): loaded $ours_so, added filter Vexelchroma ($(grep -c 'added filter' "$log") filters added), showed its panel; its melt kept green"
