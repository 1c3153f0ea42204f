# Sourced by the frei0r host tests: the RGBA input clip, and (from
# ffmpeg.sh) ff and lutrgb's answer.
. "$(dirname "${BASH_SOURCE[0]}")/../support/ffmpeg.sh"  # ff, lut_for

# make_input SIZE FRAMES FILE: raw RGBA frames from ffmpeg's test source, so
# that no path converts them; alpha varies over pixels and frames so that
# keeping it is checked too.
make_input() {
  local alpha="geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='mod(3*X+5*Y+17*N,256)'"
  ff -f lavfi -i "testsrc2=size=$1:rate=25,format=gbrap,$alpha" -frames:v "$2" \
    -f rawvideo -pix_fmt rgba "$3"
}
