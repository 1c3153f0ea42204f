#!/usr/bin/env bash
# Copies the source tree as it is (committed or not), never its build
# trees, to another folder, for a second build at another path.
#   copy_sources.sh SOURCE_DIR DEST_DIR
set -euo pipefail
source=$1 dest=$2
mkdir -p "$dest"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
     while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
     tar -cf - --null --files-from=-) | tar -xf - -C "$dest"
else
  tar -cf - -C "$source" --exclude=./build --exclude=./dist --exclude=./out . |
    tar -xf - -C "$dest"
fi
