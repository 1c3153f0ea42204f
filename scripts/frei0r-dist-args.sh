# Sourced by the frei0r package scripts (dist-frei0r.sh, dist-deb.sh), called
# as SCRIPT BUILD_DIR OUT_DIR VERSION EPOCH: sets what dist-args.sh sets, so
# (the built vexelchroma.so) and what its processor decides
# (frei0r-processor.sh), or stops with why.
. "$(dirname "${BASH_SOURCE[0]}")/dist-args.sh"
so=$build/frei0r/vexelchroma.so
if [ ! -f "$so" ]; then
  echo "$script: $so is missing; build the tree first (make frei0r, make arm64)" >&2; exit 1
fi

. "$root/scripts/frei0r-processor.sh"
processor_of "$so" || exit 1

# fill FILE: a packaging/ file with its version and processor filled in.
fill() {
  sed -e "s/@VERSION@/$version/g" -e "s/@MACHINE@/$machine/g" -e "s/@DEB_ARCH@/$deb_arch/g" \
    -e "s/@MULTIARCH@/$multiarch/g" -e "s/@PROCESSOR@/$processor/g" "$1"
}

# strip_so OUT: the library stripped as Debian strips shared objects, with
# nothing in it that names a path.
strip_so() {
  "${tools}strip" --strip-unneeded --remove-section=.comment --remove-section=.note -o "$1" "$so"
}
