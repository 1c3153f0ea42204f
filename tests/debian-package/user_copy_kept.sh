#!/usr/bin/env bash
# A copy of the package that the user installed survives the package tests,
# however they end: with a marked copy installed (a version, a file and a
# vexelchroma.so of its own), installed_hosts.sh is killed with SIGKILL once
# it has installed ours, as a ctest timeout or a closed terminal kills it,
# then run to its end, then by_hand_hosts.sh runs, which must hide the copy
# rather than skip; after each the system is as the user's install left it:
# the package's status, each of its files, and every file the install
# wrote, byte for byte. The user's copy is itself installed in a private
# copy of the system (private_system.sh), so the machine's own dpkg
# database is never written; at the end it is checked for a trace of it.
#   user_copy_kept.sh DEB TARBALL WORK_DIR
set -uo pipefail
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
. "$here/../support/failures.sh"  # fail, $failures
deb=$(realpath "$1") tarball=$(realpath "$2") work=$(realpath -m "$3")
package=$(dpkg-deb -f "$deb" Package)
mark_version=2.3.0.7+user
mark_file=/usr/share/doc/$package/user-mark
if [ "${VX_PRIVATE_SYSTEM:-}" != "$work/private" ]; then
  rm -rf "$work" && mkdir -p "$work" || exit 1
  bash "$here/private_system.sh" "$work/private" bash "$here/user_copy_kept.sh" "$@"
  status=$?
  # The marked copy, not the package as such: another checkout's tests or
  # the user may install and remove that meanwhile.
  if dpkg-query -W -f='${Version}' "$package" 2>/dev/null | grep -qxF "$mark_version" ||
     [ -e "$mark_file" ]; then
    echo "FAIL: expected no trace of the marked $package $mark_version on this system, got: $(dpkg-query -W "$package" 2>&1; ls -l "$mark_file" 2>&1)" >&2
    exit 1
  fi
  exit $status
fi
cd "$work" || exit 1
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo -n); fi

# The user's copy: ours with another version, a file of its own and other
# bytes in the library.
dpkg-deb -R "$deb" mark || exit 1
sed -i "s/^Version: .*/Version: $mark_version/" mark/DEBIAN/control
echo "the user's copy" >"mark$mark_file"
printf "the user's copy" >>mark/usr/lib/frei0r-1/vexelchroma.so
(cd mark && find usr -type f -print0 | sort -z | xargs -0 md5sum) >mark/DEBIAN/md5sums
dpkg-deb --root-owner-group -b mark user-copy.deb >build.log 2>&1 &&
  "${sudo[@]}" dpkg -i user-copy.deb >install.log 2>&1 ||
  { echo "FAIL: could not install the user's copy: $(tail -5 build.log install.log)" >&2; exit 1; }
user_files=$(cd mark && find usr -type f | sed 's#^#/#' | sort)

# The system as the user's install left it: what dpkg says, each file of the
# copy, then everything the private system holds apart from the real one,
# dpkg's database included (names, kinds, modes, sizes, times; the files'
# bytes).
state() {
  dpkg-query -W -f='${Package} ${Status} ${Version}\n' "$package" 2>&1
  for f in $user_files; do sha256sum "$f" 2>&1; done
  (cd "$VX_PRIVATE_SYSTEM" && "${sudo[@]}" find usr/upper var/upper etc/upper dpkg -printf '%p %y %m %s %T@\n' |
     sort && "${sudo[@]}" find usr/upper var/upper etc/upper dpkg -type f -exec sha256sum {} + | sort -k 2)
}
state >state-installed
# kept WHEN: the user's copy and the whole state as installed.
kept() {
  local got
  got=$(dpkg-query -W -f='${Status} ${Version}' "$package" 2>&1)
  [ "$got" = "install ok installed $mark_version" ] ||
    fail "$1: expected the user's $package $mark_version installed, got '$got'"
  [ "$(cat "$mark_file" 2>&1)" = "the user's copy" ] ||
    fail "$1: expected the user's $mark_file, got: $(cat "$mark_file" 2>&1)"
  cmp -s mark/usr/lib/frei0r-1/vexelchroma.so /usr/lib/frei0r-1/vexelchroma.so ||
    fail "$1: expected the user's vexelchroma.so, got other bytes"
  state >"state-$2"
  diff state-installed "state-$2" >"state-$2.diff" ||
    fail "$1: expected the system as the user's install left it, got (< as installed, > after):
$(head -20 "state-$2.diff")"
}

# Killed with SIGKILL, alone in its session, once ours is installed.
setsid bash "$here/installed_hosts.sh" "$deb" "$work/killed" >killed.log 2>&1 &
pid=$!
for _ in $(seq 1200); do
  grep -q "installed in a private copy" killed.log && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if grep -q "installed in a private copy" killed.log && kill -KILL "$pid" 2>/dev/null; then
  wait "$pid" 2>/dev/null
  # Its processes: those of its group, and any with its folder in their
  # command line (sudo may put its command in a session of its own).
  left() { pgrep -g "$pid" || pgrep -f "$work/killed"; }
  for _ in $(seq 300); do left >/dev/null || break; sleep 0.1; done
  ! left >/dev/null ||
    fail "installed_hosts.sh killed: expected its processes to end with it, got: $(pgrep -a -g "$pid"; pgrep -a -f "$work/killed")"
  kept "installed_hosts.sh killed after installing ours" killed
else
  fail "installed_hosts.sh: expected it to install ours and go on, got: $(tail -5 killed.log)"
fi

# To its end, over the user's copy.
bash "$here/installed_hosts.sh" "$deb" "$work/whole" >whole.log 2>&1 ||
  fail "installed_hosts.sh over the user's copy: expected a pass, got: $(tail -5 whole.log)"
kept "installed_hosts.sh run to its end" whole

# By hand: the installed copy hidden, not a reason to skip.
bash "$here/by_hand_hosts.sh" "$tarball" "$work/by-hand" >by-hand.log 2>&1
status=$?
[ "$status" -eq 0 ] ||
  fail "by_hand_hosts.sh over the user's copy: expected a pass, got exit status $status: $(tail -5 by-hand.log)"
kept "by_hand_hosts.sh run" by-hand

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "user's copy: kept through installed_hosts.sh killed and whole, and by_hand_hosts.sh"
