#!/usr/bin/env bash
# The win64 zip installed as its README.txt says, in the folders of Shotcut's
# and Kdenlive's Windows installs, each with a Windows build of MLT laid out
# as that editor ships it, under 64-bit Wine: MLT's repository must list
# frei0r.vexelchroma with its parameter, and frames through it must hold the
# bytes that the .so gives in ffmpeg. The DLL in the folder that is not read
# (bin\lib\frei0r-1 for Kdenlive), or only in a folder named by FREI0R_PATH,
# must not be listed.
#   editor_folders.sh --wine WINE_RUN --host HOST_EXE --mlt-deploy DIR
#     --mlt-nodeploy DIR --build WIN64_TREE --version V --epoch T
#     --so-dir DIR_OF_VEXELCHROMA_SO --work DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/tests/support/failures.sh"

while [ $# -gt 1 ]; do
  case $1 in
    --wine) wine_run=$2 ;;
    --host) host=$2 ;;
    --mlt-deploy) mlt_deploy=$2 ;;
    --mlt-nodeploy) mlt_nodeploy=$2 ;;
    --build) build=$2 ;;
    --version) version=$2 ;;
    --epoch) epoch=$2 ;;
    --so-dir) so_dir=$2 ;;
    --work) work=$2 ;;
    *) echo "editor_folders: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
for f in "$host" "$mlt_deploy/libmlt-7.dll" "$mlt_nodeploy/bin/libmlt-7.dll" \
         "$so_dir/vexelchroma.so"; do
  if [ ! -f "$f" ]; then echo "FAIL: expected $f (build the win64 and frei0r trees)" >&2; exit 1; fi
done
# The three channels, one between two and one beyond, as text, as an editor
# sets them.
values=(0 0.5 1 0.75 2)

rm -rf "$work" && mkdir -p "$work" || exit 1
if ! bash "$root/scripts/dist-win64.sh" "$build" "$work/zip" "$version" "$epoch" >"$work/dist.log" 2>&1; then
  cat "$work/dist.log" >&2; echo "FAIL: scripts/dist-win64.sh did not write the zip" >&2; exit 1
fi
unzipped=$work/unzipped
unzip -q "$work/zip/vexelchroma-$version-frei0r-win64.zip" -d "$unzipped" || exit 1
readme=$work/README.txt
tr -d '\r' <"$unzipped/README.txt" >"$readme"

# The README's install steps of one editor's section: "copy PATH" then
# "to FOLDER" (the first folder named; others follow as "or"), one
# "PATH|FOLDER" a line, with the zip's paths as the README writes them.
install_steps() {
  awk -v section="$1" '
    /^-+$/ { current = previous }
    { previous = $0 }
    current != section { next }
    /^ +copy / { sub(/^ +copy +(the folder +)?/, ""); source = $0; next }
    /^ +to / && source != "" { sub(/^ +to +/, ""); print source "|" $0; source = "" }
  ' "$readme"
}

# An editor's install: its program (the test host, in PROGRAM_DIR under the
# install folder ROOT) beside libmlt, MLT's modules in lib\mlt and its data
# in share\mlt of the folder MLT takes for its own, as each editor ships
# them. Then the zip's files where the README's SECTION says, its example
# folder WINDOWS_ROOT standing for ROOT.
#   editor ROOT PROGRAM_DIR MLT_BUILD_OUT SECTION WINDOWS_ROOT
editor() {
  local dir=$1 program=$2 mlt=$3 section=$4 windows_root=$5 step source target n=0
  mkdir -p "$dir/$program" "$dir/lib/mlt" "$dir/share" &&
    cp "$host" "$dir/$program/" &&
    cp "$mlt/${program:+$program/}libmlt-7.dll" "$dir/$program/" &&
    cp "$mlt"/lib/mlt/*.dll "$dir/lib/mlt/" &&
    cp -r "$mlt/share/mlt" "$dir/share/" || return 1
  [ -z "$section" ] && return 0
  while IFS= read -r step; do
    source=${step%%|*} target=${step#*|}
    target=${target%\\}
    if [[ $target != "$windows_root"\\* ]]; then
      fail "README.txt, $section: expected a folder under $windows_root, got '$target'"; continue
    fi
    target=$dir/${target#"$windows_root"\\}
    mkdir -p "${target//\\//}" && cp -r "$unzipped/${source//\\//}" "${target//\\//}/" || return 1
    n=$((n + 1))
  done < <(install_steps "$section")
  if [ "$n" -eq 0 ]; then fail "README.txt names no install step under '$section'"; fi
}

# What MLT's repository says in the editor at ROOT/PROGRAM_DIR, into OUT.
#   ask ROOT PROGRAM_DIR OUT [VALUE...]; its exit status is the host's.
ask() {
  local dir=$1 program=$2 out=$3
  shift 3
  mkdir -p "$out"
  (cd "$dir" && "$wine_run" "$dir/$program/mlt_frei0r_host.exe" "$out" "$@") >"$out/said" 2>&1
  local status=$?
  sed -i 's/\r$//' "$out/said"
  return $status
}
# What the host said in OUT, indented, for a failure's message.
said() { printf '\n'; sed 's/^/  /' "$1/said"; }

# The editor at ROOT lists the filter, with MLT's folder at MLT_APPDIR, and
# each frame through it holds the .so's bytes. NAME says which case in a
# failure; its output goes to WORK/out-ID.
#   finds ID NAME ROOT PROGRAM_DIR MLT_APPDIR
finds() {
  local out=$work/out-$1 name=$2 dir=$3 program=$4 appdir=$5
  if ! ask "$dir" "$program" "$out" "${values[@]}"; then
    fail "$name: expected MLT to list and run frei0r.vexelchroma, got:$(said "$out")"
    return
  fi
  local line expected
  for expected in "MLT_APPDIR Z:${appdir//\//\\}" "listed: frei0r.vexelchroma" "title: Vexelchroma" \
                  "parameter 0: channel, float, 0 to 1, default 0"; do
    if ! grep -qxF "$expected" "$out/said"; then
      line=$(grep -m1 "^${expected%% *}" "$out/said")
      fail "$name: expected '$expected', got '${line:-nothing}'"
    fi
  done
  local value first byte
  for value in "${values[@]}"; do
    if ! FREI0R_PATH=$so_dir ffmpeg -nostdin -v error -f rawvideo -pix_fmt rgba -s 336x181 \
        -i "$out/in.rgba" -vf "frei0r=filter_name=vexelchroma:filter_params=$value" \
        -f rawvideo -pix_fmt rgba -y "$out/so-$value.rgba"; then
      fail "$name: ffmpeg with the .so gave no frame for $value"; continue
    fi
    if ! first=$(cmp "$out/so-$value.rgba" "$out/out-$value.rgba" 2>&1); then
      byte=$(sed -n 's/.*differ: byte \([0-9]*\).*/\1/p' <<<"$first")
      if [ -n "$byte" ]; then first="from byte $((byte - 1)) (pixel $(((byte - 1) / 4)))"; fi
      fail "$name: channel=$value: expected the .so's bytes, got others $first"
    fi
  done
  echo "$name: listed by MLT with its parameter; ${#values[@]} frames equal the .so's"
}

# The editor at ROOT does not list the filter: it is not where MLT looks.
#   misses ID NAME ROOT PROGRAM_DIR
misses() {
  local out=$work/out-$1 name=$2 dir=$3 program=$4
  ask "$dir" "$program" "$out"
  local status=$?
  if [ $status -ne 3 ] || ! grep -qxF "not listed: frei0r.vexelchroma" "$out/said"; then
    fail "$name: expected MLT not to list frei0r.vexelchroma (exit 3), got exit $status:$(said "$out")"
    return
  fi
  echo "$name: not listed, as expected"
}

shotcut=$work/Shotcut kdenlive=$work/kdenlive
# Shotcut: shotcut.exe and MLT in the install folder (WINDOWS_DEPLOY on).
editor "$shotcut" "" "$mlt_deploy" Shotcut 'C:\Program Files\Shotcut' || exit 1
finds shotcut "Shotcut as README.txt says" "$shotcut" "" "$shotcut"
# Kdenlive: kdenlive.exe in bin\, MLT's folder its parent (WINDOWS_DEPLOY off).
editor "$kdenlive" bin "$mlt_nodeploy" Kdenlive 'C:\Program Files\kdenlive' || exit 1
finds kdenlive "Kdenlive as README.txt says" "$kdenlive" bin "$kdenlive"

# Kdenlive with the DLL in lib\frei0r-1 inside bin\, beside kdenlive.exe.
beside=$work/kdenlive-bin-lib
editor "$beside" bin "$mlt_nodeploy" "" "" || exit 1
mkdir -p "$beside/bin/lib/frei0r-1" && cp "$unzipped/lib/frei0r-1/vexelchroma.dll" "$beside/bin/lib/frei0r-1/"
misses kdenlive-bin-lib "Kdenlive with the DLL in bin\\lib\\frei0r-1" "$beside" bin
# Shotcut with the DLL only in a folder that FREI0R_PATH names.
elsewhere=$work/Shotcut-frei0r-path
editor "$elsewhere" "" "$mlt_deploy" "" "" || exit 1
mkdir -p "$elsewhere/frei0r" && cp "$unzipped/lib/frei0r-1/vexelchroma.dll" "$elsewhere/frei0r/"
FREI0R_PATH="Z:${elsewhere//\//\\}\\frei0r" misses shotcut-frei0r-path "Shotcut with the DLL in FREI0R_PATH alone" "$elsewhere" ""

if [ "$failures" -eq 0 ]; then rm -rf "$work"; fi
exit $((failures > 0))
