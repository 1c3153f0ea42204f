#!/usr/bin/env bash
# The Pitivi test must fail on a broken panel file: given the package's
# panel cut off halfway (GtkBuilder refuses it, so Pitivi falls back to its
# own bare slider), it fails, saying that the panel never came.
#   pitivi_broken_panel.sh PACKAGE WORK_DIR
set -uo pipefail
work=$2
rm -rf "$work" && mkdir -p "$work" || exit 1
dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/pitivi/ui/customwidgets/frei0r-filter-vexelchroma.ui \
  >"$work/whole.ui" || { echo "FAIL: no panel in $1" >&2; exit 1; }
head -c $(($(stat -c %s "$work/whole.ui") / 2)) "$work/whole.ui" >"$work/broken.ui"
if bash "$(dirname "$0")/pitivi.sh" "$1" "$work/run" "$work/broken.ui" 2>"$work/stderr.txt"; then
  echo "FAIL: the Pitivi test with a broken panel: expected a failure, got a pass" >&2; exit 1
fi
grep -q "waited in vain for the effect's panel" "$work/stderr.txt" ||
  { echo "FAIL: the Pitivi test with a broken panel: expected it to say the panel never came, got:
$(cat "$work/stderr.txt")" >&2; exit 1; }
echo "Pitivi: a broken panel file fails the test ($(head -1 "$work/stderr.txt"))"
