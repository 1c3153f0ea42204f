# Sourced by the frei0r package scripts (dist-frei0r.sh, dist-deb.sh), called
# as SCRIPT BUILD_DIR OUT_DIR VERSION EPOCH: sets what dist-args.sh sets and so
# (the built vexelchroma.so), or stops with why.
. "$(dirname "${BASH_SOURCE[0]}")/dist-args.sh"
so=$build/frei0r/vexelchroma.so
if [ ! -f "$so" ]; then
  echo "$script: $so is missing; build the tree first (make frei0r)" >&2; exit 1
fi

# strip_so OUT: the library stripped as Debian strips shared objects, with
# nothing in it that names a path.
strip_so() {
  strip --strip-unneeded --remove-section=.comment --remove-section=.note -o "$1" "$so"
}
