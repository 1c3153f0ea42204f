# Sourced by the shell tests and scripts/demo.sh: ffmpeg as they all run it,
# and the lutrgb options that keep one channel, the answer the effect's
# frames are checked against.

# ff ARGS...: ffmpeg quiet, never asking, overwriting its output.
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

# lut_for CHANNEL: the lutrgb options keeping it, for a channel name in any
# letter case (alpha is kept by default).
lut_for() {
  case ${1,,} in
    red) echo "g=0:b=0" ;; green) echo "r=0:b=0" ;; blue) echo "r=0:g=0" ;;
  esac
}
