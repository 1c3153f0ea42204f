#!/usr/bin/env bash
# Pitivi, started headless (Xvfb) for a fresh user, builds the effect's panel
# from our file: Pitivi reads customwidgets/ELEMENT.ui from its data folder,
# which runs here as a relocated copy (PITIVI_TOP_LEVEL_DIR): the system's
# data folder in links, but for the customwidgets file of the package (or of
# the file given as PANEL, for the test that a broken one fails). The
# package's Pitivi plugin, which links the panel's radio buttons to the
# property (Pitivi links none itself), is in the user's plugin folder and
# enabled; a test driver, a
# plugin too (pitivi_driver/), puts a clip with the effect on the timeline,
# selects it, finds the buttons by their names in the panel's file, clicks
# each, and reads the channel; and sets the channel and reads the buttons.
# With the tarball, its install.sh puts the plugin and (--pitivi) the panel.
#   pitivi.sh PACKAGE WORK_DIR [PANEL]      (PACKAGE: the .deb or the tarball)
set -uo pipefail
. "$(dirname "$0")/fresh_session.sh"
need pitivi Xvfb dbus-run-session dpkg-deb ffmpeg
fresh_session "$1" "$2"
here=$(dirname "$(realpath "$0")")
panel_file=ui/customwidgets/frei0r-filter-vexelchroma.ui
data=$work/pitivi/data
mirror_without /usr/share/pitivi "$data" "$panel_file"
plugins=$XDG_DATA_HOME/pitivi/plugins
mkdir -p "$plugins" && cp -r "$here/pitivi_driver" "$plugins/" || exit 1
if [ "$kind" = package ]; then
  cp "${3:-$unpacked/usr/share/pitivi/$panel_file}" "$data/$panel_file"
  # The package's plugin under a module name of its own, so that the copy
  # of an installed package, in Pitivi's system plugin folder, is not the
  # one loaded.
  ours=vexelchroma_under_test
  packaged=$unpacked/usr/lib/x86_64-linux-gnu/pitivi/python/plugins/vexelchroma
  mkdir -p "$plugins/$ours" &&
    sed "s/^Module=vexelchroma\$/Module=$ours/" "$packaged/vexelchroma.plugin" >"$plugins/$ours/$ours.plugin" &&
    cp "$packaged/vexelchroma.py" "$plugins/$ours/$ours.py" || exit 1
else
  # As a user would: the plugin into the user's plugin folder, the panel
  # into the (relocated) data folder given to install.sh.
  by_hand_alone
  ours=vexelchroma
  "$installer" --pitivi "$data" >"$work/install.log" 2>&1 ||
    { echo "FAIL: install.sh --pitivi $data failed: $(tail -5 "$work/install.log")" >&2; exit 1; }
fi
mkdir -p "$XDG_CONFIG_HOME/pitivi"
printf '[plugins]\nactive-plugins =\n\t%s\n\tpitivi_driver\n' "$ours" >"$XDG_CONFIG_HOME/pitivi/pitivi.conf"
# GStreamer's registry of this run, with the package's plug-in in it.
export GST_REGISTRY=$work/gst-registry.bin
clip=$work/clip.mkv
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=320x240:rate=25:duration=2 -c:v mjpeg "$clip" ||
  { echo "FAIL: could not make the clip" >&2; exit 1; }

results=$work/results.txt
PITIVI_TOP_LEVEL_DIR=$work/pitivi VX_CLIP=$clip VX_RESULTS=$results \
  with_display timeout 150 dbus-run-session -- pitivi >"$work/pitivi.log" 2>&1

result() { sed -n "s/^$1 //p" "$results" 2>/dev/null; }
if [ ! -f "$results" ]; then
  fail "Pitivi never ran the test driver; its log ends:
$(tail -15 "$work/pitivi.log")"
elif ! grep -q '^end' "$results"; then
  fail "Pitivi ended before the test driver did; its log ends:
$(tail -15 "$work/pitivi.log")"
fi
[ -z "$(result timeout)" ] || fail "Pitivi: waited in vain for $(result timeout)"
[ -z "$(result error)" ] || fail "the test driver failed: $(result error)"
[ "$(result customwidgets)" = "$data/ui/customwidgets" ] ||
  fail "Pitivi's customwidgets folder: expected $data/ui/customwidgets, got '$(result customwidgets)'"
# key expected
checks=(
  "panel vexelchroma::blue vexelchroma::green vexelchroma::red"
  "labels Red,Green,Blue"
  "start 0.0 vexelchroma::red"
  "clicked vexelchroma::green 0.5
vexelchroma::blue 1.0
vexelchroma::red 0.0"
  "set 1.0 vexelchroma::blue
0.5 vexelchroma::green"
)
for c in "${checks[@]}"; do
  key=${c%% *} want=${c#* }
  got=$(result "$key")
  [ "$got" = "$want" ] || fail "Pitivi, $key: expected
$want
got
${got:-nothing}"
done

[ "$failures" -eq 0 ] || exit 1
echo "Pitivi ($kind): built the panel from our file; Red, Green and Blue set the channel to 0, 0.5 and 1 and show it"
