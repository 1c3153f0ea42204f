# Sourced by the editor tests: their failures, a fresh user (HOME and XDG
# folders of its own, so no configuration of this machine's user is read or
# written) and the package unpacked, not installed.
. "$(dirname "${BASH_SOURCE[0]}")/../support/failures.sh"  # fail, $failures

# fresh_session DEB WORK_DIR: sets $deb, $work (emptied) and $unpacked.
fresh_session() {
  deb=$(realpath "$1") work=$2
  rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1
  export HOME=$work/home
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
  export XDG_CACHE_HOME=$HOME/.cache XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # No sound card here; the editors' players would wait for one.
  export SDL_AUDIODRIVER=dummy
  unpacked=$work/unpacked
  mkdir -p "$unpacked" && dpkg-deb -x "$deb" "$unpacked"
  # MLT takes FREI0R_PATH instead of its default folders: ours alone.
  export FREI0R_PATH=$unpacked/usr/lib/frei0r-1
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
