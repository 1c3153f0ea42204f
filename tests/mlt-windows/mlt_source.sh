#!/usr/bin/env bash
# Unpacks the source of Debian's mlt package, the MLT that Debian's editors
# run, into DIR (once: a later run finds it there):
#   mlt_source.sh DIR
# It needs a deb-src entry for the system's release, which
# scripts/install-deps.sh adds.
set -euo pipefail
dir=$1
if [ -f "$dir/src/framework/mlt_factory.c" ]; then exit 0; fi
download=$dir.download
rm -rf "$dir" "$download"
mkdir -p "$download"
if ! (cd "$download" && apt-get source --download-only mlt >apt.log 2>&1); then
  echo "mlt_source: apt-get source mlt failed; with no deb-src entry, run scripts/install-deps.sh:" >&2
  cat "$download/apt.log" >&2
  exit 1
fi
dsc=$(find "$download" -maxdepth 1 -name 'mlt_*.dsc' | head -n 1)
if ! dpkg-source -x "$dsc" "$dir.tmp" >"$download/dpkg-source.log" 2>&1; then
  echo "mlt_source: dpkg-source -x $dsc failed:" >&2
  cat "$download/dpkg-source.log" >&2
  rm -rf "$dir.tmp"
  exit 1
fi
mv "$dir.tmp" "$dir"
echo "mlt_source: $(basename "$dsc" .dsc) in $dir"
rm -rf "$download"
