# Sourced by the frei0r package scripts and their tests: what a built
# vexelchroma.so's processor decides.
# processor_of SO: sets machine (the tarball's name: x86_64, aarch64),
# deb_arch (the .deb's: amd64, arm64), processor (its name for people),
# multiarch (Debian's folder name) and tools (the prefix of the binutils that
# read it, empty for this machine's own); fails, saying why, for another
# processor or when those binutils are missing.
processor_of() {
  case $(readelf -h "$1" 2>/dev/null | sed -n 's/^ *Machine: *//p') in
    "Advanced Micro Devices X86-64") machine=x86_64 deb_arch=amd64 processor=x86-64 ;;
    AArch64) machine=aarch64 deb_arch=arm64 processor="AArch64 (64-bit ARM)" ;;
    *) echo "$1: built for a processor no package is made for" >&2; return 1 ;;
  esac
  multiarch=$machine-linux-gnu
  tools=
  [ "$machine" = "$(uname -m)" ] || tools=$multiarch-
  local tool
  for tool in strip objcopy; do
    command -v "$tools$tool" >/dev/null ||
      { echo "$tools$tool is missing (scripts/install-deps.sh)" >&2; return 1; }
  done
}
