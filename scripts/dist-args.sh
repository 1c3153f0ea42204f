# Sourced by the package scripts that scripts/dist.sh calls, as
# SCRIPT BUILD_DIR OUT_DIR VERSION EPOCH: sets script, root, build, out,
# version and epoch, or stops with why.
script=$(basename "$0" .sh)
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"; out=$(cd "$2" && pwd)
version=$3 epoch=$4
if ! [[ $version =~ ^[0-9.]+$ && $epoch =~ ^[0-9]+$ ]]; then
  echo "$script: expected a version and a time in seconds, got '$version' '$epoch'" >&2; exit 1
fi
