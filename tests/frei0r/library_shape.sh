#!/usr/bin/env bash
# What vexelchroma.so shows a host: the frei0r entry points and nothing else,
# and no library but the C library, whose symbols it takes at the first
# version of its processor's glibc (GLIBC_2.2.5 on x86-64, GLIBC_2.17 on
# 64-bit ARM), so that it loads beside any glibc the editors' bundles
# (Flatpak runtimes, AppImages) bring or find.
#   library_shape.sh PATH_TO_vexelchroma.so
set -uo pipefail
so=$1
. "$(dirname "${BASH_SOURCE[0]}")/../support/failures.sh"  # fail, $failures

want="f0r_construct f0r_deinit f0r_destruct f0r_get_param_info f0r_get_param_value
f0r_get_plugin_info f0r_init f0r_set_param_value f0r_update"
got=$(nm -D --defined-only "$so" | awk '{print $3}' | sort | tr '\n' ' ')
[ "$got" = "$(echo $want) " ] || fail "exports: expected $(echo $want), got $got"

needed=$(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[ "$needed" = "libc.so.6 " ] || fail "needed libraries: expected libc.so.6 only, got $needed"

machine=$(readelf -h "$so" | sed -n 's/^ *Machine: *//p')
case $machine in
  *X86-64) first=GLIBC_2.2.5 ;;
  AArch64) first=GLIBC_2.17 ;;
  *) first="(none known for $machine)" ;;
esac
versions=$(objdump -T "$so" | grep -o 'GLIBC_[0-9.]*' | sort -u | tr '\n' ' ')
[ "$versions" = "$first " ] || fail "glibc symbol versions: expected $first only, got $versions"

# Position-independent code has no text relocations.
if readelf -d "$so" | grep -q TEXTREL; then fail "text relocations present"; fi

[ "$failures" -eq 0 ] || exit 1
echo "library shape: as expected"
