#!/usr/bin/env bash
# apt-get for the Debian packages of another architecture, in an apt state of
# its own under STATE_DIR: the machine's sources and settings, none of its
# packages, lists or hooks. For downloads only: nothing is installed and
# nothing outside STATE_DIR is written. The first call in a STATE_DIR reads
# the lists, which later calls reuse.
#   foreign-apt.sh ARCH STATE_DIR APT_GET_ARGUMENTS...
# Downloaded packages go to STATE_DIR/archives (apt-get download: the
# current folder).
set -euo pipefail
arch=$1
mkdir -p "$2"; state=$(cd "$2" && pwd)
shift 2
mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/tmp"
# apt's signature checks make their temporary folders here too.
export TMPDIR=$state/tmp
[ -f "$state/status" ] || : >"$state/status"
# Read after the machine's settings, so its sources and proxies stay.
cat >"$state/apt.conf" <<CONF
APT::Architecture "$arch";
#clear APT::Architectures;
APT::Architectures { "$arch"; };
Dir::State "$state";
Dir::State::lists "$state/lists";
Dir::State::status "$state/status";
Dir::Cache "$state";
Dir::Cache::archives "$state/archives";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
Acquire::IndexTargets::deb-src::Sources::DefaultEnabled "false";
APT::Sandbox::User "$(id -un)";
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
#clear DPkg::Pre-Invoke;
#clear DPkg::Post-Invoke;
#clear DPkg::Pre-Install-Pkgs;
CONF
[ "$(id -u)" -eq 0 ] || echo 'Debug::NoLocking "true";' >>"$state/apt.conf"
if [ ! -f "$state/lists.ready" ]; then
  apt-get -c "$state/apt.conf" -qq update >"$state/update.log" 2>&1 ||
    { echo "foreign-apt: apt-get update for $arch failed:" >&2; tail -5 "$state/update.log" >&2; exit 1; }
  touch "$state/lists.ready"
fi
exec apt-get -c "$state/apt.conf" "$@"
