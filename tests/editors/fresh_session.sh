# Sourced by the editor tests: their failures, a fresh user (HOME, XDG
# folders and a temporary folder of its own, so that nothing of this
# machine's user or of an earlier run is read, and nothing is left for the
# next: Kdenlive, say, keeps a crash lock in the temporary folder), a
# display of its own, and the package unpacked, not installed.
. "$(dirname "${BASH_SOURCE[0]}")/../support/failures.sh"  # fail, $failures

# fresh_session PACKAGE WORK_DIR: sets $package, $work (emptied), $short
# (the runtime and temporary folders' parent) and $kind.
# A .deb is unpacked, not installed, into $unpacked, and FREI0R_PATH names
# its plug-in folder alone (MLT takes it instead of its default folders). A
# tarball for installs by hand is unpacked into $tarball, with $installer its
# install.sh, for the test to run; FREI0R_PATH is unset, as for a user.
fresh_session() {
  package=$(realpath "$1") work=$2
  rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1
  export HOME=$work/home
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
  # The runtime and temporary folders hold sockets, whose paths a system
  # keeps below 108 bytes: they lie in a short folder of /tmp of their own,
  # removed when the test ends, not under the build tree (under a deep one
  # Kdenlive cannot start its file worker, shows "Error" and loads no
  # effect).
  short=$(mktemp -d /tmp/vx-editor.XXXXXX) || exit 1
  trap 'rm -rf "$short"' EXIT
  export XDG_CACHE_HOME=$HOME/.cache XDG_RUNTIME_DIR=$short/runtime TMPDIR=$short/tmp
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # No sound card here; the editors' players would wait for one.
  export SDL_AUDIODRIVER=dummy
  case $package in
    *.deb)
      kind=package unpacked=$work/unpacked
      mkdir -p "$unpacked" && dpkg-deb -x "$package" "$unpacked" || exit 1
      export FREI0R_PATH=$unpacked/usr/lib/frei0r-1 ;;
    *.tar.gz)
      kind=by-hand
      mkdir -p "$work/tarball" && tar -xzf "$package" -C "$work/tarball" || exit 1
      tarball=$(echo "$work"/tarball/*) installer=$tarball/install.sh
      unset FREI0R_PATH ;;
    *) echo "FAIL: expected a .deb or a .tar.gz, got $package" >&2; exit 1 ;;
  esac
}

# by_hand_alone: for a test of the by-hand install, skips (77) where the
# package is installed: MLT searches the system's plug-in folder before the
# user's, so the installed copy would be the one loaded.
by_hand_alone() {
  if dpkg-query -W -f='${Status}' vexelchroma-frei0r 2>/dev/null | grep -q 'ok installed'; then
    echo "SKIP: vexelchroma-frei0r is installed on this system, and MLT would load its copy"
    exit 77
  fi
}

# need TOOL...: each one installed, or the test says which is not and fails.
need() {
  local missing=() t
  for t in "$@"; do command -v "$t" >/dev/null || missing+=("$t"); done
  if [ ${#missing[@]} -ne 0 ]; then
    echo "FAIL: cannot run this check: ${missing[*]} not installed (scripts/install-deps.sh)" >&2
    exit 1
  fi
}

# with_display COMMAND...: COMMAND on an Xvfb display of its own (1280x1024),
# which Xvfb picks itself, so editor tests run at once never share one.
with_display() {
  local number=$work/display-number xvfb status
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$number" ] && grep -q '^[0-9]*$' "$number" && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if ! [ -s "$number" ]; then
    echo "FAIL: Xvfb did not start: $(tail -3 "$work/xvfb.log")" >&2
    kill "$xvfb" 2>/dev/null; exit 1
  fi
  DISPLAY=:$(tr -dc 0-9 <"$number") "$@"
  status=$?
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
  return $status
}

# wait_for SECONDS COMMAND...: until COMMAND succeeds, checked every 0.2 s;
# fails when SECONDS pass first.
wait_for() {
  local end=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# mirror_without SOURCE DEST PATH: DEST made a copy of the folder SOURCE in
# symbolic links, all but SOURCE/PATH, so that a program reading DEST sees
# the system's files without the one an installed package may have put at
# PATH.
mirror_without() {
  local source=$1 dest=$2 path=$3 first=${3%%/*} f
  mkdir -p "$dest"
  for f in "$source"/* "$source"/.[!.]*; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    if [ "${f##*/}" != "$first" ]; then ln -s "$f" "$dest/"
    elif [ "$path" != "$first" ]; then mirror_without "$f" "$dest/$first" "${path#*/}"
    fi
  done
}
