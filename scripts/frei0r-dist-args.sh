# Sourced by the frei0r package scripts (dist-frei0r.sh, dist-deb.sh), called
# as SCRIPT BUILD_DIR OUT_DIR VERSION EPOCH: sets root, build, out, version,
# epoch and so (the built vexelchroma.so), or stops with why.
script=$(basename "$0" .sh)
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"; out=$(cd "$2" && pwd)
version=$3 epoch=$4
if ! [[ $version =~ ^[0-9.]+$ && $epoch =~ ^[0-9]+$ ]]; then
  echo "$script: expected a version and a time in seconds, got '$version' '$epoch'" >&2; exit 1
fi
so=$build/frei0r/vexelchroma.so
if [ ! -f "$so" ]; then
  echo "$script: $so is missing; build the tree first (make frei0r)" >&2; exit 1
fi

# strip_so OUT: the library stripped as Debian strips shared objects, with
# nothing in it that names a path.
strip_so() {
  strip --strip-unneeded --remove-section=.comment --remove-section=.note -o "$1" "$so"
}
