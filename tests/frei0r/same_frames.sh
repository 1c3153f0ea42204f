#!/usr/bin/env bash
# vexelchroma.dll under Wine and vexelchroma.so make the same bytes of the
# same frames (frei0r_frames.c): with the form each chooses, then with each
# form of the table forced (the list from EACH_FORM --list, when it runs).
#   same_frames.sh WINE_RUN DLL_FRAMES_EXE DLL SO_FRAMES_EXE SO EACH_FORM WORK_DIR
set -uo pipefail
wine_run=$1 dll_frames=$2 dll=$3 so_frames=$4 so=$5 each_form=$6 work=$7
for f in "$so_frames" "$so" "$each_form"; do
  if [ ! -f "$f" ]; then
    echo "FAIL: expected $f from the frei0r tree (make frei0r)" >&2; exit 1
  fi
done
# Both runs of one form: the same frames listed, the same bytes in them.
same_for_form() {
  echo "form ${VEXELCHROMA_FORM:-chosen by the processor}:"
  rm -rf "$work" && mkdir -p "$work" || return 1
  "$wine_run" "$dll_frames" "$dll" "$work/dll.frames" >"$work/dll.list" ||
    { echo "FAIL: frei0r_frames.exe on $dll failed" >&2; return 1; }
  "$so_frames" "$so" "$work/so.frames" >"$work/so.list" ||
    { echo "FAIL: frei0r_frames on $so failed" >&2; return 1; }
  # Wine's console writes CR LF.
  sed -i 's/\r$//' "$work/dll.list"
  if ! cmp -s "$work/dll.list" "$work/so.list"; then
    echo "FAIL: the two runs listed different frames:" >&2
    diff "$work/so.list" "$work/dll.list" >&2
    return 1
  fi
  if ! first=$(cmp "$work/so.frames" "$work/dll.frames" 2>&1); then
    # "... differ: byte N, line M": N counts from 1.
    byte=$(sed -n 's/.*differ: byte \([0-9]*\).*/\1/p' <<<"$first")
    if [ -n "$byte" ]; then
      frame=$(awk -v at=$((byte - 1)) '$1 <= at { line = $0 } END { print line }' "$work/so.list")
      start=${frame%% *}
      echo "FAIL: frame '${frame#* }': expected the .so's bytes, the DLL's differ from byte" \
           "$((byte - 1 - start)) (pixel $(((byte - 1 - start) / 4)))" >&2
    else
      echo "FAIL: $first" >&2
    fi
    return 1
  fi
  echo "same bytes: $(wc -l <"$work/so.list") frames, $(stat -c %s "$work/so.frames") bytes" \
       "(form ${VEXELCHROMA_FORM:-chosen by the processor})"
}

if ! forms=$("$each_form" --list); then
  echo "FAIL: $each_form --list failed" >&2; exit 1
fi
failed=0
unset VEXELCHROMA_FORM
same_for_form || failed=1
for form in $forms; do
  VEXELCHROMA_FORM=$form same_for_form || failed=1
done
rm -rf "$work"
exit $failed
