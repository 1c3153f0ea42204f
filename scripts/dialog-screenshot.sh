#!/usr/bin/env bash
# Shows the settings dialog under Xvfb, inside a Wine virtual desktop so that
# caption and frame are drawn, and saves a picture of it.
# Usage: dialog-screenshot.sh [BUILD_DIR] [OUTPUT]   (build/win32, docs/dialog.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/win32}" && pwd)
out=$(realpath -m "${2:-$root/docs/dialog.png}")
helper=$build/dialog_preview.exe
if [ ! -f "$helper" ] || [ ! -f "$build/Vexelchroma.dll" ]; then
  echo "dialog-screenshot: build first: cmake --build $build --target dialog_preview" >&2
  exit 1
fi

# Outside: start a display and a wineserver of a prefix of our own, then
# come back in here.
if [ -z "${VX_SCREENSHOT_SESSION:-}" ]; then
  exec env VX_SCREENSHOT_SESSION=1 "$root/scripts/with-display.sh" \
    "$build/wineprefix-screenshot" "$0" "$build" "$out"
fi

desktop=260x220
work=$(mktemp -d)
preview_pid=
finish() {
  [ -n "$preview_pid" ] && kill "$preview_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

wine explorer "/desktop=vx,$desktop" "$(windows_path "$helper")" \
  "$(windows_path "$work/ready")" 60 >"$work/log" 2>&1 &
preview_pid=$!
for _ in $(seq 600); do
  [ -s "$work/ready" ] && break
  kill -0 "$preview_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/ready" ]; then
  echo "dialog-screenshot: the preview never got ready" >&2
  cat "$work/log" >&2
  exit 1
fi
sleep 0.5  # the first frame after a fresh prefix can still be black

# The virtual desktop sits at the root's top left; keep a margin of it
# around the dialog.
read -r _ left top right bottom text_w text_h label_w label_h < <(tr -d '\r' <"$work/ready")
margin=12
x=$((left > margin ? left - margin : 0))
y=$((top > margin ? top - margin : 0))
w=$((right - left + 2 * margin))
h=$((bottom - top + 2 * margin))
import -window root "$work/root.png"
mkdir -p "$(dirname "$out")"
convert "$work/root.png" -crop "${w}x${h}+${x}+${y}" +repage -strip "$out"
echo "dialog-screenshot: saved $out (${w}x${h}, dialog at $left,$top-$right,$bottom)"
if [ "$text_w" -gt "$label_w" ] || [ "$text_h" -gt "$label_h" ]; then
  echo "dialog-screenshot: the label's text needs ${text_w}x${text_h} px," \
       "the label is ${label_w}x${label_h}: it is cut" >&2
fi
