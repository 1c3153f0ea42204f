# Sourced by the tests that run the filter in its hosts as installed: one
# frame through ffmpeg, GStreamer or MLT against lutrgb's. Uses the caller's
# fail(); works in the current folder.
. "$(dirname "${BASH_SOURCE[0]}")/../frei0r/rgba_frames.sh"  # ff, make_input, lut_for
. "$(dirname "${BASH_SOURCE[0]}")/../support/melt.sh"  # melt_render

# How melt is run: the caller may name another (a program, not a function).
melt_command=(melt)

# Frames in each input: melt writes one fewer.
input_frames=4

profile() {  # WIDTH HEIGHT: an MLT profile of that frame size
  printf '%s\n' description=test frame_rate_num=25 frame_rate_den=1 "width=$1" "height=$2" \
    progressive=1 sample_aspect_num=1 sample_aspect_den=1 "display_aspect_num=$1" \
    "display_aspect_den=$2" colorspace=601 >"profile-$1x$2"
}
# run HOST SIZE VALUE OUT: the frames of in-SIZE.rgba through the host's
# frei0r filter with the parameter VALUE, as raw RGBA into OUT.
run() {
  local host=$1 size=$2 value=$3 out=$4 w=${2%x*} h=${2#*x}
  case $host in
    ffmpeg)
      ff -f rawvideo -pix_fmt rgba -video_size "$size" -framerate 25 -i "in-$size.rgba" \
        -vf "frei0r=filter_name=vexelchroma:filter_params=$value" -f rawvideo -pix_fmt rgba "$out" ;;
    gstreamer)
      gst-launch-1.0 -q filesrc location="in-$size.rgba" ! \
        rawvideoparse format=rgba width="$w" height="$h" framerate=25/1 ! \
        frei0r-filter-vexelchroma channel="$value" ! filesink location="$out" ;;
    mlt)
      [ -f "profile-$size" ] || profile "$w" "$h"
      ff -f rawvideo -pix_fmt rgba -video_size "$size" -framerate 25 -i "in-$size.rgba" \
        -c:v rawvideo -pix_fmt rgba "in-$size.nut" &&
      # One worker and no frame dropping, so that every frame is rendered.
      melt_render "$out" "${melt_command[@]}" -quiet -profile "$PWD/profile-$size" "in-$size.nut" \
        -filter frei0r.vexelchroma channel="$value" \
        -consumer "avformat:$out" f=rawvideo vcodec=rawvideo pix_fmt=rgba an=1 real_time=-1 ;;
  esac
}
# check HOST SIZE VALUE CHANNEL: the host's frames equal lutrgb's keeping
# CHANNEL. melt ends its clip a frame early, so its frames are a prefix of
# the input's (at least one).
check() {
  local host=$1 size=$2 value=$3 channel=$4 frame got want
  frame=$((${size%x*} * ${size#*x} * 4))
  got=$host-$size-$value.rgba want=want-$size-$channel.rgba
  [ -f "$want" ] || ff -f rawvideo -pix_fmt rgba -video_size "$size" -framerate 25 \
    -i "in-$size.rgba" -vf "lutrgb=$(lut_for "$channel")" -f rawvideo -pix_fmt rgba "$want"
  if ! run "$host" "$size" "$value" "$got" >"$got.log" 2>&1; then
    fail "$host, $size, channel=$value: the host failed: $(head -3 "$got.log")"
    return
  fi
  local n
  n=$(stat -c %s "$got")
  if [ "$n" -lt "$frame" ] || [ $((n % frame)) -ne 0 ] || { [ "$host" != mlt ] &&
       [ "$n" -ne "$(stat -c %s "$want")" ]; }; then
    fail "$host, $size, channel=$value: expected $(($(stat -c %s "$want") / frame)) frames of $frame bytes, got $n bytes"
  elif ! cmp -s -n "$n" "$got" "$want"; then
    fail "$host, $size, channel=$value: expected lutrgb's $channel frames, got other bytes ($(cmp -n "$n" "$got" "$want" 2>&1 | head -1))"
  fi
}

