# Sourced by the Windows package scripts (dist.sh, dist-win64.sh): their text
# files and their zips, written the same way.

# Text files are read on Windows: CR LF.
crlf() { sed 's/\r$//; s/$/\r/'; }

# zip_members STAGE EPOCH PACKAGE MEMBER...: the members staged under STAGE,
# in this order, each with the time EPOCH, mode 0644 and no extra fields, so
# that the same inputs give the same bytes.
zip_members() {
  local stage=$1 epoch=$2 package=$3
  shift 3
  (cd "$stage" && chmod 0644 "$@" && touch -d "@$epoch" "$@" &&
   rm -f "$package.tmp" && TZ=UTC zip -q -X -D "$package.tmp" "$@")
  mv "$package.tmp" "$package"
  echo "dist: $package"
}
