#!/usr/bin/env bash
# The host's messages over the picture in the real window, and only at its
# presentation. On the report of a run-time error, a picture that is the same
# in every run, a sound key's notice makes the window differ from the same
# screen dumped by a headless run only inside the notice's box, which holds
# white text, windowed and in fullscreen; the screenshot taken while it shows
# has none of it, and the picture is the dump's again once it has gone. A
# replay shows its marker, the cue of its pause and, at its end, a card that
# shows it again or closes it.
source "$(dirname "$0")/window_common.bash"
EXPECTED="$(dirname "$BINARY")/tests/expected_picture"

export HOME="$scratch/home"
mkdir -p "$HOME"

rm "$scratch/run/hi.dat"
printf 'wait 2\ndump "%s"\nkey " "\nwait 1\n' "$scratch/frame.bin" >"$scratch/dump.txt"
(cd "$scratch/run" && script -qfec "'$BINARY' --headless --script '$scratch/dump.txt'" /dev/null \
  >"$scratch/headless.log" 2>&1 </dev/null) || true
[ -s "$scratch/frame.bin" ] || fail "no dump"

# A capture that the display server does not answer fails within a minute.
capture() {
  timeout 60 import -window "$window" "$scratch/$1.png" || fail "cannot capture the window"
}
# A loaded machine presents a change late: capture_until NAME SECONDS
# COMMAND... captures the window as NAME until COMMAND NAME succeeds, for up
# to SECONDS. The strict check of the capture follows it.
capture_until() {
  local name="$1" deadline=$((SECONDS + $2))
  shift 2
  capture "$name"
  until "$@" "$name" || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.1
    capture "$name"
  done
}

# The window's capture $1 against the dump as the window would show it
# (made once for each size): prints the box round the pixels that differ
# (WxH+X+Y), or "none".
differing_box() {
  local size expected
  size="$(identify -format '%wx%h' "$scratch/$1.png")"
  expected="$scratch/expected-$size.ppm"
  [ -f "$expected" ] || "$EXPECTED" "$scratch/frame.bin" "${size%x*}" "${size#*x}" "$expected" ||
    fail "no expected picture"
  if [ "$(compare -metric AE "$scratch/$1.png" "$expected" null: 2>&1 || true)" = 0 ]; then
    echo none
    return
  fi
  convert "$scratch/$1.png" "$expected" -compose difference -composite -threshold 0 \
    -format '%@' info:
}
differs() { [ "$(differing_box "$1")" != none ]; }
is_dump() { [ "$(differing_box "$1")" = none ]; }

# The picture's place in capture $1, at 4:3 in the middle: sets px, py, pw,
# ph and s, the font's pixel, as wide as a frame pixel.
layout_of() {
  local size width height
  size="$(identify -format '%wx%h' "$scratch/$1.png")"
  width="${size%x*}" height="${size#*x}"
  if [ $((width * 3)) -le $((height * 4)) ]; then
    pw="$width" ph=$((width * 3 / 4))
  else
    ph="$height" pw=$((height * 4 / 3))
  fi
  px=$(((width - pw) / 2)) py=$(((height - ph) / 2)) s=$((pw / 320))
}

# The mean of the pure white pixels of capture $1 in the box $2 (WxH+X+Y).
white_in() {
  convert "$scratch/$1.png" -crop "$2" +repage -fx 'r>0.99&&g>0.99&&b>0.99' -format '%[fx:mean]' \
    info:
}

# The notice of $2 characters in capture $1: the box three font pixels in
# from the picture's corner with two round the text. Fails unless what
# differs lies inside that box and the box holds white text.
expect_notice() {
  local x y w h box
  layout_of "$1"
  x=$((px + 3 * s)) y=$((py + 3 * s)) w=$((($2 * 8 + 4) * s)) h=$((12 * s))
  box="$(differing_box "$1")"
  [ "$box" != none ] || fail "$1: no notice over the picture"
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "$1: box '$box'"
  local bw="${BASH_REMATCH[1]}" bh="${BASH_REMATCH[2]}" bx="${BASH_REMATCH[3]}" by="${BASH_REMATCH[4]}"
  if [ "$bx" -lt "$x" ] || [ "$by" -lt "$y" ] || [ $((bx + bw)) -gt $((x + w)) ] ||
    [ $((by + bh)) -gt $((y + h)) ]; then
    fail "$1: the picture differs in $box, outside the notice's ${w}x${h}+$x+$y"
  fi
  local white
  white="$(white_in "$1" "${w}x${h}+$x+$y")"
  awk -v m="$white" 'BEGIN { exit !(m > 0.05) }' || fail "$1: no white text in the notice ($white)"
  echo "$1: the notice, and only it, over the picture"
}

start_xvfb
start_error_prompt
sleep 0.7 # the prompt's own pause before it takes a key

capture before
[ "$(differing_box before)" = none ] || fail "before any key the window is not the dump's picture"
xdotool key alt+m
expect_title "Kelmoran - sound off"
capture_until notice 2 differs
expect_notice notice 9
# The game's screenshot of the screen as shown, taken under the notice.
xdotool key Print
expect_title "Kelmoran - screenshot kelmoran-* in $HOME/Pictures/Kelmoran"
expect_title "Kelmoran"
capture_until gone 10 is_dump
[ "$(differing_box gone)" = none ] || fail "the notice stayed: $(differing_box gone)"

# Fullscreen takes a window manager. The window cannot take the focus while
# the manager frames it, which it says by the frame's extents.
openbox >"$scratch/openbox.log" 2>&1 &
for _ in $(seq 300); do
  xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && break
  sleep 0.1
done
focused=false
for _ in $(seq 100); do
  if xdotool windowfocus --sync "$window" 2>/dev/null; then
    focused=true
    break
  fi
  sleep 0.1
done
"$focused" || fail "the framed window does not take the focus"
xdotool key alt+Return
geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
for _ in $(seq 300); do
  [ "$(geometry)" = 1280x1024 ] && break
  sleep 0.1
done
[ "$(geometry)" = 1280x1024 ] || fail "not in fullscreen: the window is $(geometry)"
# The report as the dump shows it, at the screen's size, before the notice.
fullscreen_dump() { [ "$(identify -format '%w' "$scratch/$1.png")" -gt 960 ] && is_dump "$1"; }
capture_until resized 20 fullscreen_dump
fullscreen_dump resized || fail "fullscreen: not the dump's picture: $(differing_box resized)"
xdotool key alt+m
expect_title "Kelmoran - sound on"
capture_until fullscreen 2 differs
[ "$(identify -format '%w' "$scratch/fullscreen.png")" -gt 960 ] || fail "not in fullscreen"
expect_notice fullscreen 8
xdotool key space
wait_for_end 10

shopt -s nullglob
shown=("$HOME"/Pictures/Kelmoran/kelmoran-????-??-??-??????.png)
[ "${#shown[@]}" -eq 1 ] || fail "screenshots: $(ls -R "$HOME/Pictures")"
"$EXPECTED" "$scratch/frame.bin" 1600 1200 "$scratch/shown-expected.ppm"
[ "$(compare -metric AE "${shown[0]}" "$scratch/shown-expected.ppm" null: 2>&1 || true)" = 0 ] ||
  fail "the screenshot is not the screen without the notice"

# A replay of three seconds of the attract display.
cp "$SOURCE/data/hi.dat" "$scratch/run/hi.dat"
printf 'wait 3\nend\n' >"$scratch/short.txt"
(cd "$scratch/run" && "$BINARY" --headless --script "$scratch/short.txt" --record "$scratch/r.kmr") ||
  fail "the recording failed"
(cd "$scratch/run" && exec env "${game_env[@]}" "$BINARY" --renderer "$RENDERER" \
  --replay "$scratch/r.kmr" >"$scratch/replay-out.log" 2>"$scratch/replay-err.log") &
game_pid=$!
find_window

# The marker: a black box at the top right, three font pixels in, with
# "Replay" in white. marker_in says whether capture $1 shows it, and if not,
# why not.
marker_in() {
  local w x y edge white
  layout_of "$1"
  w=$(((6 * 8 + 4) * s)) y=$((py + 3 * s))
  x=$((px + pw - 3 * s - w))
  edge="$(convert "$scratch/$1.png" -crop "$((w - 2 * s))x${s}+$((x + s))+$((y + s))" +repage \
    -format '%[fx:maxima]' info:)"
  if ! awk -v e="$edge" 'BEGIN { exit !(e < 0.01) }'; then
    echo "no black box of the marker ($edge)"
    return 1
  fi
  white="$(white_in "$1" "$((w - 4 * s))x$((8 * s))+$((x + 2 * s))+$((y + 2 * s))")"
  if ! awk -v m="$white" 'BEGIN { exit !(m > 0.1) }'; then
    echo "no word in the marker ($white)"
    return 1
  fi
}
shows_marker() { marker_in "$1" >/dev/null; }
expect_marker() {
  local why
  why="$(marker_in "$1")" || fail "$1: $why"
}
capture_until playing 10 shows_marker
expect_marker playing
mean() { convert "$scratch/$1.png" -format '%[fx:mean]' info:; }
dimmed() { awk -v p="$(mean "$1")" -v b="$(mean playing)" 'BEGIN { exit !(p < 0.7 * b) }'; }
xdotool key space
capture_until paused 10 dimmed
[ "$(title)" != "Kelmoran - end of the replay" ] || fail "the replay ended before its pause"
expect_marker paused
dimmed paused || fail "the paused replay is not dimmed: $(mean paused) against $(mean playing)"
xdotool key space

# The end card, and the replay again from its start at Enter, the same
# process run anew.
# card_white prints the mean of the white pixels of capture $1 where the
# card shows.
card_white() {
  layout_of "$1"
  white_in "$1" "$((pw * 6 / 10))x$((ph / 5))+$((px + pw * 2 / 10))+$((py + ph * 4 / 10))"
}
shows_card() { awk -v m="$(card_white "$1")" 'BEGIN { exit !(m > 0.02) }'; }
expect_card() {
  # The replay plays to its end first, slowly on a loaded machine.
  for _ in $(seq 300); do
    [ "$(title)" = "Kelmoran - end of the replay" ] && break
    sleep 0.1
  done
  [ "$(title)" = "Kelmoran - end of the replay" ] || fail "$1: the title is '$(title)'"
  capture_until "$1" 10 shows_card
  shows_card "$1" || fail "$1: no end card ($(card_white "$1"))"
  kill -0 "$game_pid" 2>/dev/null || fail "$1: the replay closed at its end"
}
expect_card ended
# Enter: the program starts the replay again, in a window of its own.
xdotool key Return
sleep 0.5
find_window
capture_until again 10 shows_marker
expect_marker again
expect_card ended-again
xdotool key Escape
wait_for_end 10
[ "$game_status" -eq 0 ] || fail "replay: status $game_status: $(cat "$scratch/replay-err.log")"
grep -v '^CRITICAL' "$scratch/replay-err.log" | grep -q . &&
  fail "replay: $(cat "$scratch/replay-err.log")"
echo "window_messages: ok"
