#!/usr/bin/env bash
# private_system.sh DIR COMMAND...: COMMAND, as the calling user and with
# the caller's environment, in a private copy of this system: namespaces of
# its own in which /usr, /var and /etc are overlays over the real folders,
# their upper layers in a memory file system mounted at DIR. What COMMAND
# changes there (dpkg's files, its database and lock files, the triggers'
# caches, ldconfig's) exists only in that mount namespace, which the kernel
# drops with its last process however it ends, SIGKILL included: the real
# folders are only read. Killing this script's process kills every process
# of the namespace (it has process numbers of its own). COMMAND finds DIR in
# VX_PRIVATE_SYSTEM and the upper layers in DIR/usr/upper and so on.
# Needs root or password-less sudo for the namespace; COMMAND then runs as
# the caller, so that what it writes in the build folder stays the user's.
set -uo pipefail
layers=(usr var etc)
self=$(realpath "$0")

if [ "${1:-}" = --inside ]; then
  # Root, in the new namespaces: the layers, then the caller again.
  dir=$2 uid=$3 gid=$4
  shift 4
  mapfile -d '' environment <"$dir/environ" && rm -f "$dir/environ" || exit 1
  mount -t tmpfs -o mode=0755 vx-private "$dir" ||
    { echo "FAIL: could not mount a memory file system at $dir" >&2; exit 1; }
  for d in "${layers[@]}"; do
    mkdir -p "$dir/$d/upper" "$dir/$d/work" &&
      mount -t overlay "vx-private-$d" \
        -o "lowerdir=/$d,upperdir=$dir/$d/upper,workdir=$dir/$d/work" "/$d" &&
      [ "$(stat -f -c %T "/$d")" = overlayfs ] ||
      { echo "FAIL: could not lay an overlay over /$d (does this kernel have overlayfs?)" >&2; exit 1; }
  done
  environment+=("VX_PRIVATE_SYSTEM=$dir")
  if [ "$uid" -eq 0 ]; then exec env -i "${environment[@]}" "$@"; fi
  exec setpriv --reuid="$uid" --regid="$gid" --init-groups env -i "${environment[@]}" "$@"
fi

[ $# -ge 2 ] || { echo "usage: private_system.sh DIR COMMAND..." >&2; exit 2; }
dir=$(realpath -m "$1")
shift
# An overlay hides what lies below it in this namespace: COMMAND's own
# folder must not be among them.
case $dir/ in
  /usr/* | /var/* | /etc/*)
    echo "FAIL: $dir lies under /usr, /var or /etc, which a private system lays overlays on; use a build folder elsewhere" >&2
    exit 1 ;;
esac
mkdir -p "$dir" && (umask 077 && env -0 >"$dir/environ") || exit 1
ns=(unshare --mount --propagation private --pid --fork --kill-child --mount-proc)
if [ "$(id -u)" -eq 0 ]; then
  exec "${ns[@]}" bash "$self" --inside "$dir" 0 0 "$@"
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  # sudo stays between this process and the namespace: its death must end
  # the namespace too.
  exec sudo -n setpriv --pdeathsig KILL "${ns[@]}" bash "$self" --inside "$dir" "$(id -u)" "$(id -g)" "$@"
else
  echo "FAIL: a private copy of the system needs root or password-less sudo (sudo -n true failed); run as root, or give this user password-less sudo" >&2
  exit 1
fi
