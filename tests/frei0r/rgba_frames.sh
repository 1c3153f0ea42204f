# Sourced by the frei0r host tests: the RGBA input clip and lutrgb's answer.

# ff ARGS...: ffmpeg quiet, never asking, overwriting its output.
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

# make_input SIZE FRAMES FILE: raw RGBA frames from ffmpeg's test source, so
# that no path converts them; alpha varies over pixels and frames so that
# keeping it is checked too.
make_input() {
  local alpha="geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='mod(3*X+5*Y+17*N,256)'"
  ff -f lavfi -i "testsrc2=size=$1:rate=25,format=gbrap,$alpha" -frames:v "$2" \
    -f rawvideo -pix_fmt rgba "$3"
}

# lut_for CHANNEL: the lutrgb options keeping it (alpha is kept by default).
lut_for() {
  case $1 in red) echo "g=0:b=0" ;; green) echo "r=0:b=0" ;; blue) echo "r=0:g=0" ;; esac
}
