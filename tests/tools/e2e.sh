#!/usr/bin/env bash
# vexelhost end to end under Wine, driving the real DLL, checked against
# ffmpeg. One group of cases per run:
#   e2e.sh GROUP VEXELHOST FIXTURE_NO_LOAD FIXTURE_NULL_EFFECT FIXTURE_BARE FIXTURE_SWAPPED
#          CLICK_DIALOG WORK_DIR
# Groups: oracle bmp state trace errors dialog stream in_place names. VX_VERSION in the
# environment is the project's version.
set -uo pipefail
group=$1 tool=$2 fixture_no_load=$3 fixture_null_effect=$4 fixture_bare=$5 fixture_swapped=$6
clicker=$7 work=$8
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wine_run=$root/cmake/wine-run.sh
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

. "$(dirname "${BASH_SOURCE[0]}")/../support/failures.sh"  # fail, $failures
# Every Wine program runs under a time limit, so one that hangs fails its
# case with a message instead of holding the run until ctest kills it.
limit=30
bounded() {  # what command...: runs it, and says so when it had to be stopped
  local what=$1 rc
  shift
  timeout -k 5 "$limit" "$@"
  rc=$?
  if [ $rc = 124 ] || [ $rc = 137 ]; then fail "$what: still running after $limit s, stopped"; fi
  return $rc
}
host() { bounded "vexelhost $*" "$wine_run" "$tool" "$@"; }
. "$here/../support/ffmpeg.sh"  # ff, lut_for
# Wine's console text mode ends stderr lines with CR LF.
text() { tr -d '\r' <"$1"; }

expect_rc() {  # what expected actual
  [ "$2" = "$3" ] || fail "$1: expected exit status $2, got $3 (stderr: $(text err.txt 2>/dev/null | head -5))"
}
expect_line() {  # what file line: the file holds this exact line
  text "$2" | grep -qxF -- "$3" || fail "$1: expected the line '$3' in $2, got: $(text "$2" | head -20)"
}
expect_same() {  # what want got
  if ! cmp -s "$2" "$3"; then
    fail "$1: $3 differs from $2 ($(cmp "$2" "$3" 2>&1 | head -1); sizes $(stat -c %s "$2") and $(stat -c %s "$3" 2>/dev/null || echo missing))"
  fi
}
expect_no_leftovers() {  # what dir
  local left
  left=$(find "$2" -name '*.tmp' | head -3)
  [ -z "$left" ] || fail "$1: temporary files left behind: $left"
}

testsrc_raw() { ff -f lavfi -i "testsrc=size=$1:rate=10" -frames:v "$2" -f rawvideo -pix_fmt bgr24 "$3"; }
testsrc_bmp() { ff -f lavfi -i "testsrc=size=$1:rate=10" -frames:v 1 -pix_fmt bgr24 "$2"; }
oracle_raw() {  # size channel in out
  ff -f rawvideo -pix_fmt bgr24 -s "$1" -i "$3" -vf "lutrgb=$(lut_for "$2")" -f rawvideo -pix_fmt bgr24 "$4"
}
oracle_of_bmp() {  # channel in.bmp out.raw
  ff -i "$2" -vf "lutrgb=$(lut_for "$1")" -f rawvideo -pix_fmt bgr24 "$3"
}
pixels_of_bmp() { ff -i "$1" -f rawvideo -pix_fmt bgr24 "$2"; }

put32() {  # file offset value: a little-endian 32-bit field, in place
  local v=$(($3 & 0xffffffff))
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
put16() {
  printf "$(printf '\\%03o\\%03o' $(($3 & 255)) $(($3 >> 8 & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
get32() { od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }

# Top-down file of the same picture: the bottom-up rows of the flipped
# picture, with the height negated.
make_top_down() {  # in.bmp out.bmp
  ff -i "$1" -vf vflip -pix_fmt bgr24 "$2"
  put32 "$2" 22 $((-$(get32 "$2" 22)))
}

group_oracle() {
  # Even and odd widths; 321 and 322 leave 1 and 2 bytes of row padding.
  local size channel rc
  for size in 320x240 321x181 322x91 7x5; do
    testsrc_raw "$size" 3 "in-$size.raw"
    for channel in Red green BLUE; do
      oracle_raw "$size" "$channel" "in-$size.raw" want.raw
      host --size "$size" --channel "$channel" - - <"in-$size.raw" >got.raw 2>err.txt
      rc=$?
      expect_rc "stream $size $channel" 0 $rc
      expect_same "stream $size $channel against lutrgb" want.raw got.raw
    done
    expect_line "stream $size log line" err.txt "Vexelchroma: Cambiato Frame di Ingresso: ${size/x/ x }"
    text err.txt | grep -qE "^vexelhost: 3 frames of $size, [0-9.]+ frames/s, [0-9.]+ s elapsed$" ||
      fail "stream $size: expected a summary of 3 frames, got: $(text err.txt)"
  done

  # The pipeline of the documentation, ffmpeg on both sides.
  ff -f lavfi -i testsrc=size=161x97:rate=10 -frames:v 5 -f rawvideo -pix_fmt bgr24 - |
    host --size 161x97 --channel green - - 2>err.txt |
    ff -f rawvideo -pix_fmt bgr24 -s 161x97 -i - -f rawvideo -pix_fmt bgr24 piped.raw
  testsrc_raw 161x97 5 in-161.raw
  oracle_raw 161x97 green in-161.raw want-161.raw
  expect_same "ffmpeg | vexelhost | ffmpeg" want-161.raw piped.raw

  # Raw files by name instead of the standard streams.
  host --size 7x5 --channel blue in-7x5.raw out-7x5.raw 2>err.txt
  expect_rc "raw files" 0 $?
  oracle_raw 7x5 blue in-7x5.raw want.raw
  expect_same "raw files against lutrgb" want.raw out-7x5.raw
}

group_bmp() {
  local w kind file rc step height
  for w in 1 2 3 4 5 37; do
    testsrc_bmp "${w}x5" "bu-$w.bmp"
    make_top_down "bu-$w.bmp" "td-$w.bmp"
    # The row step as vexelhost hands it to the plug-in.
    step=$(host --trace --channel green "bu-$w.bmp" step.bmp 2>&1 >/dev/null | tr -d '\r' |
      sed -n 's/^trace: Process(frame 1, .*, step \([0-9]*\))$/\1/p')
    [ -n "$step" ] || fail "bu-$w.bmp: expected a Process line with the row step in the trace"
    for kind in bu td; do
      file=$kind-$w.bmp
      host --channel green "$file" "out-$file" 2>err.txt
      rc=$?
      expect_rc "$file" 0 $rc
      height=$(get32 "out-$file" 22)
      [ "$height" = "$([ $kind = td ] && echo -5 || echo 5)" ] ||
        fail "$file: expected the output to keep the row order of the input, height field $(get32 "$file" 22), got $height"
      [ "$(stat -c %s "out-$file")" = $((54 + step * 5)) ] ||
        fail "$file: expected $((54 + step * 5)) bytes (54 + 5 rows of $step), got $(stat -c %s "out-$file")"
      # Every padding byte of every row is zero.
      od -An -v -tu1 -w"$step" -j54 "out-$file" |
        awk -v n=$((w * 3)) '{ for (i = n + 1; i <= NF; i++) if ($i != 0) bad = 1 } END { exit bad }' ||
        fail "$file: expected zero row padding in the output"
      oracle_of_bmp green "bu-$w.bmp" want.raw
      pixels_of_bmp "out-$file" got.raw
      expect_same "$file against lutrgb" want.raw got.raw
    done
  done

  # ImageMagick's writer: a 124-byte header, pixels at offset 138.
  convert bu-37.bmp -type TrueColor BMP:im-37.bmp
  [ "$(get32 im-37.bmp 10)" = 138 ] || fail "test setup: ImageMagick put the pixels at $(get32 im-37.bmp 10), not 138"
  host --channel red im-37.bmp out-im.bmp 2>err.txt
  expect_rc "BMP with a 124-byte header" 0 $?
  oracle_of_bmp red bu-37.bmp want.raw
  pixels_of_bmp out-im.bmp got.raw
  expect_same "BMP with a 124-byte header against lutrgb" want.raw got.raw

  # A repeated --channel: the last one counts.
  host --channel red --channel blue bu-37.bmp twice.bmp 2>err.txt
  expect_rc "--channel red --channel blue" 0 $?
  oracle_of_bmp blue bu-37.bmp want.raw
  pixels_of_bmp twice.bmp got.raw
  expect_same "--channel red --channel blue against lutrgb blue" want.raw got.raw
  expect_no_leftovers "BMP runs" .
}

state_bytes() { od -An -tx1 "$1" | tr -d ' \n'; }

group_state() {
  testsrc_bmp 33x9 in.bmp
  host --channel blue --state s.bin in.bmp blue.bmp 2>err.txt
  expect_rc "first run saves" 0 $?
  [ "$(state_bytes s.bin)" = 02000000 ] || fail "saved state: expected 02000000 (blue), got '$(state_bytes s.bin)'"

  host --state s.bin in.bmp restored.bmp 2>err.txt
  expect_rc "second run restores" 0 $?
  oracle_of_bmp blue in.bmp want.raw
  pixels_of_bmp restored.bmp got.raw
  expect_same "restored channel against lutrgb blue" want.raw got.raw
  [ "$(state_bytes s.bin)" = 02000000 ] || fail "state after restore: expected 02000000, got '$(state_bytes s.bin)'"

  host --state s.bin --channel Green in.bmp green.bmp 2>err.txt
  expect_rc "--channel over restored state" 0 $?
  oracle_of_bmp green in.bmp want.raw
  pixels_of_bmp green.bmp got.raw
  expect_same "--channel wins over the state" want.raw got.raw
  [ "$(state_bytes s.bin)" = 01000000 ] || fail "state after --channel green: expected 01000000, got '$(state_bytes s.bin)'"

  # A value that is no channel: the plug-in would drop it and the save at the
  # end would write red over it. Refused before any work, the file as it was.
  local args
  for args in "" "--channel blue"; do
    printf '\007\000\000\000' >s.bin
    # shellcheck disable=SC2086
    host --state s.bin $args in.bmp refused.bmp 2>err.txt
    expect_rc "state holding 7 ${args:-alone}" 4 $?
    expect_line "state holding 7 ${args:-alone}" err.txt "vexelhost: s.bin: not a state file: it holds 7, not a channel (0 red, 1 green, 2 blue)"
    [ "$(state_bytes s.bin)" = 07000000 ] || fail "state holding 7 ${args:-alone}: expected the file untouched (07000000), got '$(state_bytes s.bin)'"
    [ ! -e refused.bmp ] || fail "state holding 7 ${args:-alone}: expected no output, found refused.bmp"
  done

  # A state file that is the input or the output, by any name the file
  # system takes for it: refused before any work, every file as it was.
  cp blue.bmp out.bmp
  ln in.bmp in-link.bmp
  testsrc_raw 7x5 1 in.raw
  local before refusal rc
  before=$(snapshot)
  while IFS='|' read -r refusal args; do
    # shellcheck disable=SC2086
    host $args </dev/null >out.txt 2>err.txt
    expect_rc "$args" 2 $?
    expect_line "$args" err.txt "vexelhost: $refusal"
  done <<'CASES'
--state out.bmp: the same file as the output 'out.bmp'|--state out.bmp in.bmp out.bmp
--state ./OUT.BMP: the same file as the output 'out.bmp'|--state ./OUT.BMP in.bmp out.bmp
--state in.bmp: the same file as the input 'in.bmp'|--state in.bmp in.bmp out.bmp
--state in-link.bmp: the same file as the input 'in.bmp'|--state in-link.bmp --channel red in.bmp out.bmp
--state ./new.bmp: the same file as the output 'NEW.bmp'|--state ./new.bmp in.bmp NEW.bmp
--state in.raw: the same file as the input 'in.raw'|--size 7x5 --state in.raw in.raw o.raw
CASES
  expect_changed "state file as input or output" "$before"

  # A failed run saves nothing.
  host --channel blue --state new.bin missing.bmp out.bmp 2>err.txt
  expect_rc "failed run" 4 $?
  [ ! -e new.bin ] || fail "failed run: expected no state file, found $(state_bytes new.bin)"
  expect_no_leftovers "state runs" .
}

group_trace() {
  testsrc_bmp 5x3 in.bmp
  printf '\002\000\000\000' >s.bin
  host --trace --channel green --state s.bin in.bmp out.bmp 2>trace.raw
  expect_rc "traced run" 0 $?
  text trace.raw | sed -E 's/0x[0-9a-f]{8}/0xADDR/g' >trace.txt
  if ! diff -u "$here/trace-expected.txt" trace.txt >trace.diff; then
    fail "trace differs from trace-expected.txt:"$'\n'"$(cat trace.diff)"
  fi
}

# case NAME STATUS LINE ARGS...: vexelhost ARGS exits with STATUS and
# prints LINE on stderr.
case_error() {
  local name=$1 status=$2 line=$3
  shift 3
  host "$@" </dev/null >out.txt 2>err.txt
  expect_rc "$name" "$status" $?
  expect_line "$name" err.txt "$line"
}

group_errors() {
  testsrc_bmp 37x21 ok.bmp
  local big=2147483647

  # Command line and channel.
  host --help >help.txt 2>err.txt
  expect_rc "--help" 0 $?
  expect_line "--help" help.txt "Usage: vexelhost [OPTIONS] INPUT OUTPUT"
  # Every option of the usage text, which the options' table writes, has its
  # row in the README.
  local option options
  options=$(text help.txt | grep -oE '^  --[a-z]+( [A-Za-z]+)?(, --[a-z]+)*' | sed 's/^  //; s/, /\n/g')
  [ -n "$options" ] || fail "--help: expected options at the start of lines, got: $(text help.txt)"
  while read -r option; do
    grep -E '^\| ' "$root/README.md" | grep -qF -- "\`$option\`" ||
      fail "--help lists '$option': expected a row with \`$option\` in README.md's tables, found none"
  done <<<"$options"
  host --version >version.txt 2>err.txt
  expect_rc "--version" 0 $?
  expect_line "--version" version.txt "vexelhost ${VX_VERSION:?the project version}"
  case_error "unknown option" 2 "vexelhost: unknown option '--colour'" --colour red ok.bmp o.bmp
  case_error "no output" 2 "vexelhost: expected INPUT and OUTPUT" ok.bmp
  case_error "bad size" 2 "vexelhost: --size '640': expected WIDTHxHEIGHT, e.g. 640x360" --size 640 - -
  case_error "overflowing size" 2 \
    "vexelhost: --size 99999x99999: a frame of 99999x99999 pixels needs 29999700000 bytes, more than the limit of 536870912" \
    --size 99999x99999 - -
  case_error "stdin without size" 2 "vexelhost: '-' reads or writes raw bgr24 frames and needs --size WxH" - o.bmp
  case_error "unknown channel" 2 "vexelhost: unknown channel 'purple' (the plug-in offers Blue, Green, Red)" \
    --channel purple ok.bmp o.bmp
  # Every value is checked, wherever it stands.
  case_error "unknown channel before a known one" 2 \
    "vexelhost: unknown channel 'nope' (the plug-in offers Blue, Green, Red)" --channel nope --channel red ok.bmp o.bmp
  case_error "unknown channel after a known one" 2 \
    "vexelhost: unknown channel 'nope' (the plug-in offers Blue, Green, Red)" --channel red --channel nope ok.bmp o.bmp
  case_error "bad size before a good one" 2 "vexelhost: --size '7x': expected WIDTHxHEIGHT, e.g. 640x360" \
    --size 7x --size 7x5 - -
  case_error "size past 2^31 in both" 2 \
    "vexelhost: --size 9999999999x9999999999: a frame of 9999999999x9999999999 pixels is more than the limit of 536870912 bytes" \
    --size 9999999999x9999999999 - -

  # Plug-ins that are missing or wrong.
  printf 'not a library\n' >fake.dll
  case_error "missing plug-in" 3 "vexelhost: nothere.dll: no such plug-in file" --plugin nothere.dll ok.bmp o.bmp
  host --plugin fake.dll ok.bmp o.bmp 2>err.txt
  expect_rc "not a DLL" 3 $?
  text err.txt | grep -qE "^vexelhost: fake.dll: cannot load the plug-in: [^%]+ \(error [0-9]+\)$" ||
    fail "not a DLL: expected 'vexelhost: fake.dll: cannot load the plug-in: ... (error N)' with the system's inserts filled in, got: $(text err.txt)"
  mkdir -p plugin-folder
  case_error "plug-in path names a folder" 3 "vexelhost: plugin-folder: a folder, not a plug-in file" \
    --plugin plugin-folder ok.bmp o.bmp
  case_error "DLL without the exports" 3 \
    "vexelhost: C:\\windows\\system32\\version.dll: not a plug-in: no export 'GetInfoEffect'" \
    --plugin 'C:\windows\system32\version.dll' ok.bmp o.bmp
  case_error "DLL without LoadEffect" 3 "vexelhost: $fixture_no_load: not a plug-in: no export 'LoadEffect'" \
    --plugin "$fixture_no_load" ok.bmp o.bmp
  case_error "exports at each other's ordinals" 3 \
    "vexelhost: $fixture_swapped: not a plug-in: export 'GetInfoEffect' is not ordinal 2" \
    --plugin "$fixture_swapped" ok.bmp o.bmp
  case_error "LoadEffect gives nothing" 3 "vexelhost: $fixture_null_effect: LoadEffect returned no effect" \
    --plugin "$fixture_null_effect" ok.bmp o.bmp
  case_error "no registered choices" 3 "vexelhost: $fixture_bare: the plug-in registered no channel choices" \
    --plugin "$fixture_bare" --channel red ok.bmp o.bmp
  case_error "no settings window" 3 \
    "vexelhost: $fixture_bare: the plug-in has no settings window (GetWindow returned none; is there a display?)" \
    --plugin "$fixture_bare" --dialog ok.bmp o.bmp

  # Inputs that are not what they claim.
  printf 'hello\n' >text.bmp
  ff -f lavfi -i testsrc=size=8x8 -frames:v 1 -pix_fmt bgra bgra.bmp
  ff -f lavfi -i testsrc=size=8x8 -frames:v 1 -pix_fmt pal8 pal8.bmp
  cp ok.bmp rle.bmp && put32 rle.bmp 30 1
  cp ok.bmp planes.bmp && put16 planes.bmp 26 3
  head -c 1000 ok.bmp >short.bmp
  head -c 20 ok.bmp >stub.bmp
  cp ok.bmp huge.bmp && put32 huge.bmp 18 $big && put32 huge.bmp 22 $big
  cp ok.bmp wide.bmp && put32 wide.bmp 18 100000 && put32 wide.bmp 22 -2147483648
  cp ok.bmp offset.bmp && put32 offset.bmp 10 $big
  case_error "missing input" 4 "vexelhost: nothere.bmp: No such file or directory" nothere.bmp o.bmp
  case_error "not a BMP" 4 "vexelhost: text.bmp: not a BMP file (no 'BM' signature)" text.bmp o.bmp
  case_error "32-bit BMP" 4 "vexelhost: bgra.bmp: not a 24-bit BMP: 32 bits per pixel" bgra.bmp o.bmp
  case_error "palette BMP" 4 "vexelhost: pal8.bmp: not a 24-bit BMP: 8 bits per pixel" pal8.bmp o.bmp
  case_error "compressed BMP" 4 \
    "vexelhost: rle.bmp: compressed BMP: method 1 (RLE8), only uncompressed 24-bit is supported" rle.bmp o.bmp
  case_error "three planes" 4 "vexelhost: planes.bmp: invalid BMP: 3 planes (1 expected)" planes.bmp o.bmp
  case_error "truncated pixels" 4 \
    "vexelhost: short.bmp: truncated: 37x21 pixels need 2352 bytes at offset 54, the file has 1000 bytes" \
    short.bmp o.bmp
  case_error "truncated headers" 4 "vexelhost: stub.bmp: truncated: the BMP headers need 54 bytes, the file has 20" \
    stub.bmp o.bmp
  case_error "overflowing BMP size" 4 \
    "vexelhost: huge.bmp: invalid BMP size: a frame of 2147483647x2147483647 pixels needs 13835058048839712768 bytes, more than the limit of 536870912" \
    huge.bmp o.bmp
  case_error "most negative BMP height" 4 \
    "vexelhost: wide.bmp: invalid BMP size: a frame of 100000x2147483648 pixels needs 644245094400000 bytes, more than the limit of 536870912" \
    wide.bmp o.bmp
  case_error "pixels beyond the end" 4 \
    "vexelhost: offset.bmp: truncated: 37x21 pixels need 2352 bytes at offset 2147483647, the file has 2406 bytes" \
    offset.bmp o.bmp
  [ ! -e o.bmp ] || fail "failed runs: expected no o.bmp, found one"

  # Streams that end inside a frame: the whole frames before it are passed
  # on, exit 4, whatever the output is: stdout into a file or a pipe, a new
  # file or one it replaces (written under a temporary name and renamed),
  # from a named input or from stdin redirected from another file.
  testsrc_raw 7x5 2 two.raw
  oracle_raw 7x5 red two.raw two-red.raw
  head -c 105 two-red.raw >want-one.raw
  head -c 157 two.raw >one-and-a-half.raw
  head -c 52 two.raw >half.raw
  local how cut whole rc
  for cut in one-and-a-half half; do
    [ $cut = half ] && whole=0 || whole=105
    head -c $whole want-one.raw >want-cut.raw
    for how in stdout-file stdout-pipe new-file old-file stdin-to-file; do
      rm -f got-cut.raw
      [ $how = old-file ] && printf 'old content\n' >got-cut.raw
      case $how in
        stdout-file) host --size 7x5 - - <$cut.raw >got-cut.raw 2>err.txt; rc=$? ;;
        stdout-pipe) host --size 7x5 - - <$cut.raw 2>err.txt | cat >got-cut.raw; rc=${PIPESTATUS[0]} ;;
        stdin-to-file) host --size 7x5 - got-cut.raw <$cut.raw 2>err.txt; rc=$? ;;
        *) host --size 7x5 $cut.raw got-cut.raw 2>err.txt; rc=$? ;;
      esac
      expect_rc "$cut.raw into $how" 4 $rc
      local from=stdin frame=2 got=52
      [ "${how#std}" = "$how" ] && from=$cut.raw
      [ $cut = half ] && frame=1
      expect_line "$cut.raw into $how" err.txt \
        "vexelhost: $from: truncated: frame $frame has $got of 105 bytes (7x5 bgr24)"
      expect_same "$cut.raw into $how: the whole frames before the cut" want-cut.raw got-cut.raw
    done
  done
  # Outputs that cannot be written.
  case_error "output in a missing folder" 5 \
    "vexelhost: nodir/o.bmp: cannot create the output: No such file or directory" ok.bmp nodir/o.bmp
  mkdir -p adir
  host ok.bmp adir 2>err.txt
  expect_rc "output is a folder" 5 $?
  text err.txt | grep -qE "^vexelhost: adir: cannot replace the output: .+ \(error [0-9]+\)$" ||
    fail "output is a folder: expected 'vexelhost: adir: cannot replace the output: ... (error N)', got: $(text err.txt)"
  [ -d adir ] || fail "output is a folder: the folder is gone"
  # The output is complete when the state cannot be saved: a status of its own.
  case_error "state in a missing folder" 6 \
    "vexelhost: nodir/s.bin: cannot create the state file: No such file or directory (the output is complete)" \
    --state nodir/s.bin --channel blue ok.bmp o2.bmp
  oracle_of_bmp blue ok.bmp want.raw
  pixels_of_bmp o2.bmp got.raw 2>/dev/null
  expect_same "state in a missing folder: the output" want.raw got.raw

  # State files of the wrong length.
  printf 'abc' >s3.bin
  printf 'abcde' >s5.bin
  case_error "short state file" 4 "vexelhost: s3.bin: not a state file: expected 4 bytes, found 3" --state s3.bin ok.bmp o.bmp
  case_error "long state file" 4 "vexelhost: s5.bin: not a state file: expected 4 bytes, found more" --state s5.bin ok.bmp o.bmp
  expect_no_leftovers "error runs" .
}

# Raw frames through the plug-in and the writer thread: many frames
# (more than the ring holds), odd and even widths, inputs that end inside a
# frame, consumers that stop early or fail, the same file in and out.
group_stream() {
  local size rc frames=40
  for size in 320x240 321x181 322x91 1x7; do
    testsrc_raw "$size" $frames "in-$size.raw"
    oracle_raw "$size" green "in-$size.raw" "want-$size.raw"
    host --size "$size" --channel green - - <"in-$size.raw" >got.raw 2>err.txt
    expect_rc "stream of $frames frames of $size" 0 $?
    expect_same "stream of $frames frames of $size against lutrgb" "want-$size.raw" got.raw
    expect_line "stream of $frames frames of $size" err.txt "Vexelchroma: Cambiato Frame di Ingresso: ${size/x/ x }"
  done

  # Cut inside frame 26: the 25 whole frames come out, then exit 4.
  local frame=$((321 * 181 * 3))
  head -c $((25 * frame + frame / 2)) in-321x181.raw >cut.raw
  host --size 321x181 --channel green - - <cut.raw >got.raw 2>err.txt
  expect_rc "stream cut in frame 26" 4 $?
  expect_line "stream cut in frame 26" err.txt \
    "vexelhost: stdin: truncated: frame 26 has $((frame / 2)) of $frame bytes (321x181 bgr24)"
  head -c $((25 * frame)) want-321x181.raw >want.raw
  expect_same "stream cut in frame 26: the whole frames" want.raw got.raw

  # A consumer that stops reading: exit 5 at once, also while the input
  # never ends (the reader is then still waiting for it).
  host --size 320x240 - - <in-320x240.raw 2>err.txt | head -c 1000 >/dev/null
  rc=${PIPESTATUS[0]}
  expect_rc "consumer closing early" 5 "$rc"
  text err.txt | grep -qE "^vexelhost: stdout: cannot write the output: .+ \(error [0-9]+\)$" ||
    fail "consumer closing early: expected 'vexelhost: stdout: cannot write the output: ... (error N)', got: $(text err.txt)"
  host --size 64x64 - - </dev/zero 2>err.txt | head -c 100000 >/dev/null
  rc=${PIPESTATUS[0]}
  expect_rc "consumer closing early on an endless input" 5 "$rc"

  # An output that fails: stdout on a full device.
  host --size 322x91 - - <in-322x91.raw >/dev/full 2>err.txt
  expect_rc "stdout on /dev/full" 5 $?
  text err.txt | grep -qE "^vexelhost: stdout: cannot write the output: .+ \(error [0-9]+\)$" ||
    fail "stdout on /dev/full: expected 'vexelhost: stdout: cannot write the output: ... (error N)', got: $(text err.txt)"

  # Frames near the 512 MiB limit take memory only once one arrives.
  host --size 16384x10922 - - </dev/null >got.raw 2>err.txt
  expect_rc "frame size near the limit, empty input" 0 $?
  [ ! -s got.raw ] || fail "frame size near the limit, empty input: expected no output, got $(stat -c %s got.raw) bytes"
  text err.txt | grep -qE "^vexelhost: 0 frames of 16384x10922, " ||
    fail "frame size near the limit, empty input: expected a summary of 0 frames, got: $(text err.txt)"
  expect_no_leftovers "stream runs" .
}

# The output is the input, by every name that reaches it: a run that
# succeeds replaces it (a hard link given as the output becomes a file of its
# own, the input's name keeps the old content); one that fails, at any stage,
# leaves every file as it was, byte for byte.
group_in_place() {
  testsrc_raw 161x97 4 whole.raw # rows of 483 bytes: read into padded rows
  oracle_raw 161x97 green whole.raw whole-want.raw
  head -c $((2 * 161 * 97 * 3 + 100)) whole.raw >cut.raw
  testsrc_bmp 37x21 whole.bmp
  oracle_of_bmp green whole.bmp whole-want-bmp.raw
  head -c 1000 whole.bmp >cut.bmp
  mkdir -p sub
  # @ is the input's name; CAPS, the same in capitals, which Wine's file
  # system folds as Windows does; stdin, '-' redirected from the file.
  local spellings=(@ ./@ sub/../@ 'sub\..\@' '.\CAPS' "Z:$(pwd | tr / '\\')\\@" link stdin)
  # A run: its exit status, the input, the spellings it takes ('all', or
  # some: a BMP file meets the same identities as raw frames, and '-' is raw
  # frames only), its options and what it prints last.
  local status ext input some args line spelling name in out from target before rc what
  while IFS='|' read -r status ext input some args line; do
    name=same.$ext
    for spelling in "${spellings[@]}"; do
      [ "$some" = all ] || [[ " $some " == *" $spelling "* ]] || continue
      cp "$input.$ext" "$name"
      rm -f "link.$ext" && ln "$name" "link.$ext"
      in=$name out=${spelling//@/$name} from=/dev/null target=$name
      case $spelling in
        *CAPS) out=${spelling/CAPS/${name^^}} ;;
        link) out=link.$ext target=link.$ext ;;
        stdin) in=- out=$name from=$name ;;
      esac
      what="vexelhost $args $in $out <$from ($input.$ext)"
      before=$(snapshot)
      # shellcheck disable=SC2086
      host $args "$in" "$out" <"$from" >out.txt 2>err.txt
      rc=$?
      expect_rc "$what" "$status" $rc
      if [ "$status" = 0 ]; then
        expect_changed "$what" "$before" "$target"
        if [ "$ext" = bmp ]; then
          pixels_of_bmp "$target" got.raw 2>/dev/null
          expect_same "$what: against lutrgb green" whole-want-bmp.raw got.raw
          rm -f got.raw
        else
          expect_same "$what: against lutrgb green" whole-want.raw "$target"
        fi
      else
        expect_changed "$what" "$before"
        expect_line "$what" err.txt "${line//@/$out}"
      fi
    done
  done <<'RUNS'
0|raw|whole|all|--size 161x97 --channel green|
4|raw|cut|all|--size 161x97 --channel green|vexelhost: @: not written: it is the input, which a failed run leaves as it was
6|raw|whole|all|--size 161x97 --channel green --state nodir/s.bin|vexelhost: nodir/s.bin: cannot create the state file: No such file or directory (the output is the input, left as it was)
0|bmp|whole|@ link|--channel green|
4|bmp|cut|@ link|--channel green|vexelhost: same.bmp: truncated: 37x21 pixels need 2352 bytes at offset 54, the file has 1000 bytes
6|bmp|whole|@ link|--channel green --state nodir/s.bin|vexelhost: nodir/s.bin: cannot create the state file: No such file or directory (the output is the input, left as it was)
RUNS

  # stdout redirected into the input, which it would write while it is read
  # (without end for an append): refused before any work. A run that is not
  # refused stops at a file size of 20 MB rather than fill the disk.
  local redirect subject
  for redirect in '>>same.raw' '1<>same.raw' '>>link.raw' '<same.raw >>same.raw'; do
    cp whole.raw same.raw
    rm -f link.raw && ln same.raw link.raw
    before=$(snapshot)
    in=same.raw subject="the input 'same.raw'"
    [ "${redirect#<}" = "$redirect" ] || in=- subject=stdin
    (
      ulimit -f 20000
      case $redirect in
        '>>same.raw') host --size 161x97 "$in" - </dev/null >>same.raw 2>err.txt ;;
        '1<>same.raw') host --size 161x97 "$in" - </dev/null 1<>same.raw 2>err.txt ;;
        '>>link.raw') host --size 161x97 "$in" - </dev/null >>link.raw 2>err.txt ;;
        *) host --size 161x97 "$in" - <same.raw >>same.raw 2>err.txt ;;
      esac
    )
    rc=$?
    what="vexelhost --size 161x97 $in - $redirect"
    expect_rc "$what" 2 $rc
    expect_line "$what" err.txt "vexelhost: stdout: the same file as $subject"
    expect_changed "$what" "$before"
  done
  expect_no_leftovers "runs in place" .
}

# Names in several scripts as input, output, state file and plug-in path.
# Each run reads or writes exactly the files named and touches no other,
# though the ANSI code page maps some of these names onto decoys that exist
# ("ｏｕｔ" and "ǒut" best-fit to "out"; Greek, Cyrillic and CJK to '?').
wide_names=(
  "Zoë-çà"    # Latin with diacritics that the ANSI code page has
  "ǒut"       # Latin with a diacritic that it lacks
  "ｏｕｔ"    # fullwidth
  "Ελληνικά"  # Greek
  "Кириллица" # Cyrillic
  "日本語"    # CJK
  "𝔘𝔫𝔦"       # beyond 16 bits: surrogate pairs in UTF-16 (last)
)

snapshot() {  # every file here with its checksum, but the captured err.txt and out.txt
  local f
  for f in *; do
    [ -f "$f" ] && [ "$f" != err.txt ] && [ "$f" != out.txt ] && printf '%s %s\n' "$f" "$(md5sum <"$f" | cut -c1-32)"
  done | sort
}
expect_changed() {  # what before-snapshot names...: exactly these files were created or changed
  local what=$1 before=$2 got want
  shift 2
  got=$(diff <(echo "$before") <(snapshot) | sed -n 's/^[<>] \(.*\) [0-9a-f]\{32\}$/\1/p' | sort -u)
  want=$(printf '%s\n' "$@" | sort -u)
  [ "$got" = "$want" ] ||
    fail "$what: expected ${want:+only }$(echo ${want:-no file}) created or changed, got: $(echo ${got:-none})"
}

group_names() {
  # Wine maps Unix file names and arguments through the locale's character set.
  export LC_ALL=C.UTF-8
  local dll n before
  dll=$(dirname "$tool")/Vexelchroma.dll
  ff -f lavfi -i testsrc=size=13x7 -frames:v 1 -pix_fmt bgr24 in.bmp
  ff -f lavfi -i "testsrc=size=13x7,negate" -frames:v 1 -pix_fmt bgr24 out.bmp
  printf '\001\000\000\000' >out.bin  # green: what a run that read the decoy would restore
  cp "$fixture_bare" out.dll          # no channel choices: a run that loaded it fails
  for c in green blue; do oracle_of_bmp $c in.bmp "want-$c.raw"; done
  for n in "${wide_names[@]}"; do
    cp in.bmp "$n.bmp"
    before=$(snapshot)
    host --channel green "$n.bmp" result.bmp 2>err.txt
    expect_rc "input $n.bmp" 0 $?
    pixels_of_bmp result.bmp got.raw
    expect_same "input $n.bmp against lutrgb green" want-green.raw got.raw
    rm -f got.raw
    expect_changed "input $n.bmp" "$before" result.bmp
    rm -f "$n.bmp" result.bmp

    before=$(snapshot)
    host --channel green in.bmp "$n.bmp" 2>err.txt
    expect_rc "output $n.bmp" 0 $?
    pixels_of_bmp "$n.bmp" got.raw
    expect_same "output $n.bmp against lutrgb green" want-green.raw got.raw
    rm -f got.raw
    expect_changed "output $n.bmp" "$before" "$n.bmp"
    rm -f "$n.bmp"

    before=$(snapshot)
    host --channel blue --state "$n.bin" in.bmp result.bmp 2>err.txt
    expect_rc "state $n.bin saved" 0 $?
    [ "$(state_bytes "$n.bin" 2>/dev/null)" = 02000000 ] ||
      fail "state $n.bin: expected 02000000 (blue) in it, got '$(state_bytes "$n.bin" 2>&1)'"
    expect_changed "state $n.bin saved" "$before" "$n.bin" result.bmp
    before=$(snapshot)
    host --state "$n.bin" in.bmp restored.bmp 2>err.txt
    expect_rc "state $n.bin restored" 0 $?
    pixels_of_bmp restored.bmp got.raw
    expect_same "state $n.bin restored: against lutrgb blue" want-blue.raw got.raw
    rm -f got.raw
    expect_changed "state $n.bin restored" "$before" restored.bmp
    rm -f "$n.bin" result.bmp restored.bmp

    cp "$dll" "$n.dll"
    before=$(snapshot)
    host --plugin "$n.dll" --channel green in.bmp result.bmp 2>err.txt
    expect_rc "plug-in $n.dll" 0 $?
    pixels_of_bmp result.bmp got.raw 2>/dev/null
    expect_same "plug-in $n.dll against lutrgb green" want-green.raw got.raw
    rm -f got.raw
    expect_changed "plug-in $n.dll" "$before" result.bmp
    rm -f "$n.dll" result.bmp

    # Messages show the name as it was typed: in UTF-8 into a file, and
    # into a console (a terminal that script(1) gives Wine) through the wide
    # console functions.
    case_error "missing $n.bmp" 4 "vexelhost: $n.bmp: No such file or directory" "$n.bmp" o.bmp
    case_error "missing plug-in $n.dll" 3 "vexelhost: $n.dll: no such plug-in file" \
      --plugin "$n.dll" in.bmp o.bmp
    # (Wine's console shows a character beyond 16 bits as two unknown ones.)
    [ "$n" = "${wide_names[-1]}" ] && continue
    bounded "vexelhost in a console" script -qec "$(printf '%q ' "$wine_run" "$tool" "$n.bmp" o.bmp)" \
      /dev/null </dev/null >console.raw
    expect_rc "missing $n.bmp in a console" 4 $?
    sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' console.raw >console.txt
    expect_line "missing $n.bmp in a console" console.txt "vexelhost: $n.bmp: No such file or directory"
    rm -f console.raw console.txt
  done

  # The plug-in beside the program, in a folder whose name the ANSI code
  # page lacks.
  mkdir 日本語-bin && cp "$tool" "$dll" 日本語-bin/
  bounded "vexelhost in 日本語-bin" "$wine_run" 日本語-bin/vexelhost.exe --channel green in.bmp result.bmp \
    2>err.txt
  expect_rc "the plug-in beside vexelhost in 日本語-bin" 0 $?
  pixels_of_bmp result.bmp got.raw 2>/dev/null
  expect_same "the plug-in beside vexelhost in 日本語-bin against lutrgb green" want-green.raw got.raw
  rm -rf 日本語-bin result.bmp got.raw

  # Numbers and channel names in ASCII alone: the fullwidth forms, which the
  # ANSI code page takes for ASCII ones, are refused, alone or repeated.
  before=$(snapshot)
  case_error "fullwidth digit in --size" 2 "vexelhost: --size '５x5': expected WIDTHxHEIGHT, e.g. 640x360" \
    --size ５x5 in.bmp o.raw
  case_error "fullwidth x in --size" 2 "vexelhost: --size '5ｘ5': expected WIDTHxHEIGHT, e.g. 640x360" \
    --size 5ｘ5 in.bmp o.raw
  case_error "fullwidth --size before an ASCII one" 2 \
    "vexelhost: --size '５x5': expected WIDTHxHEIGHT, e.g. 640x360" --size ５x5 --size 5x5 in.bmp o.raw
  case_error "fullwidth channel" 2 "vexelhost: --channel 'ｒｅｄ': a channel name is ASCII letters, e.g. green" \
    --channel ｒｅｄ in.bmp o.bmp
  case_error "fullwidth channel after an ASCII one" 2 \
    "vexelhost: --channel 'ｒｅｄ': a channel name is ASCII letters, e.g. green" --channel red --channel ｒｅｄ in.bmp o.bmp
  expect_changed "refused runs" "$before"
  expect_no_leftovers "runs with wide names" .
}

group_dialog() {
  testsrc_bmp 19x7 in.bmp
  # timeout itself in the background: stopping it stops vexelhost too.
  timeout -k 5 "$limit" "$wine_run" "$tool" --dialog --trace --channel red in.bmp out.bmp \
    2>err.txt &
  local pid=$! window= tries
  # The window's handle, from the trace, once GetWindow has answered.
  for tries in $(seq 400); do
    window=$(text err.txt | sed -n 's/^trace:   = window \(0x[0-9a-f]*\)$/\1/p')
    [ -n "$window" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$window" ]; then
    fail "--dialog: no window handle in the trace within 20 s: $(text err.txt)"
    kill $pid 2>/dev/null
    wait $pid
    return
  fi
  bounded "click_dialog" "$wine_run" "$clicker" "$window" 1003 2>click.txt
  local click=$?
  if [ $click != 0 ]; then
    fail "clicking the settings window: exit status $click, $(text click.txt)"
    # Unclicked, the window stays open: stop vexelhost rather than wait out its limit.
    kill $pid 2>/dev/null
  fi
  wait $pid
  local rc=$?
  [ $rc != 124 ] && [ $rc != 137 ] || fail "--dialog: vexelhost still running after $limit s, stopped"
  expect_rc "--dialog" 0 $rc
  expect_line "--dialog" err.txt "trace:   message 132 (channel stored) a=0 b=0 -> 0"
  expect_line "--dialog" err.txt "trace: GetParameter(1) = 0, value 2 (Blue)"
  oracle_of_bmp blue in.bmp want.raw
  pixels_of_bmp out.bmp got.raw
  expect_same "channel chosen in the window against lutrgb blue" want.raw got.raw
}

"group_$group"
if [ "$failures" -ne 0 ]; then
  echo "$group: $failures failure(s)" >&2
  exit 1
fi
echo "$group: passed"
