#!/usr/bin/env bash
# private_system.sh DIR COMMAND...: COMMAND, as the calling user and with
# the caller's environment, in a private copy of this system: namespaces of
# its own in which /usr, /var and /etc are overlays over the real folders,
# their upper layers in a memory file system mounted at DIR, and dpkg's
# database a copy of the real one there. What COMMAND changes there (dpkg's
# files, its database and lock files, the triggers' caches, ldconfig's)
# exists only in that mount namespace, which the kernel drops with its last
# process however it ends, SIGKILL included: the real folders are only
# read. Killing this script's process kills every process of the namespace
# (it has process numbers of its own). COMMAND finds DIR in
# VX_PRIVATE_SYSTEM: the upper layers in DIR/usr/upper and so on, dpkg's
# database in DIR/dpkg.
# Needs root or password-less sudo for the namespace; COMMAND then runs as
# the caller, so that what it writes in the build folder stays the user's.
set -uo pipefail
layers=(usr var etc)
self=$(realpath "$0")

if [ "${1:-}" = --inside ]; then
  # Root, in the new namespaces: the layers, then the caller again.
  dir=$2 parent=$3 uid=$4 gid=$5
  shift 5
  mapfile -d '' environment <"$dir/environ" && rm -f "$dir/environ" || exit 1
  mount -t tmpfs -o mode=0755 vx-private "$dir" ||
    { echo "FAIL: could not mount a memory file system at $dir" >&2; exit 1; }
  # dpkg's database is what the machine's own apt rewrites: a change below
  # an overlay leaves it stale (dpkg then fails with ESTALE), so the
  # database is a copy, taken before anything is laid over it, and taken
  # again if a file went away as it was read.
  for try in 1 2 3 4 5; do
    rm -rf "$dir/dpkg" && cp -a /var/lib/dpkg/. "$dir/dpkg" 2>"$dir/copy.log" && break
    [ "$try" -lt 5 ] || { echo "FAIL: could not copy /var/lib/dpkg: $(tail -3 "$dir/copy.log")" >&2; exit 1; }
    sleep 1
  done
  for d in "${layers[@]}"; do
    # The real folder stays reachable, bound under DIR/real. Inside another
    # private system the layers are that one's upper layer over its own
    # lower ones, not an overlay over an overlay: the kernel stacks only two
    # deep, and the machine's root may be one already (a container's).
    mkdir -p "$dir/$d/upper" "$dir/$d/work" || exit 1
    if [ -n "$parent" ] && [ -f "$parent/$d/lowers" ]; then
      lowers="$parent/$d/upper:$(cat "$parent/$d/lowers")"
    else
      mkdir -p "$dir/real/$d" && mount --bind "/$d" "$dir/real/$d" || exit 1
      lowers=$dir/real/$d
    fi
    echo "$lowers" >"$dir/$d/lowers" &&
      mount -t overlay "vx-private-$d" \
        -o "lowerdir=$lowers,upperdir=$dir/$d/upper,workdir=$dir/$d/work" "/$d" &&
      [ "$(stat -f -c %T "/$d")" = overlayfs ] ||
      { echo "FAIL: could not lay an overlay over /$d (does this kernel have overlayfs?)" >&2; exit 1; }
  done
  mount --bind "$dir/dpkg" /var/lib/dpkg ||
    { echo "FAIL: could not put the copy of dpkg's database in place" >&2; exit 1; }
  environment+=("VX_PRIVATE_SYSTEM=$dir")
  if [ "$uid" -eq 0 ]; then exec env -i "${environment[@]}" "$@"; fi
  # A change of user drops the signal that ends this process with its
  # parent (unshare --kill-child); setpriv sets it again.
  exec setpriv --reuid="$uid" --regid="$gid" --init-groups --pdeathsig KILL env -i "${environment[@]}" "$@"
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
  unshare --mount true 2>/dev/null ||
    { echo "FAIL: a private copy of the system needs a mount namespace, which this system refuses even to root (a container without CAP_SYS_ADMIN?)" >&2; exit 1; }
  exec "${ns[@]}" bash "$self" --inside "$dir" "${VX_PRIVATE_SYSTEM:-}" 0 0 "$@"
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  # sudo stays between this process and the namespace: its death must end
  # the namespace too.
  exec sudo -n setpriv --pdeathsig KILL "${ns[@]}" bash "$self" --inside "$dir" "${VX_PRIVATE_SYSTEM:-}" \
    "$(id -u)" "$(id -g)" "$@"
else
  echo "FAIL: a private copy of the system needs root or password-less sudo: run as root, or give $(id -un) password-less sudo" >&2
  exit 1
fi
