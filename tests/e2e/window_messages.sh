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

capture() { import -window "$window" "$scratch/$1.png" || fail "cannot capture the window"; }

# The window's capture $1 against the dump as the window would show it:
# prints the box round the pixels that differ (WxH+X+Y), or "none".
differing_box() {
  local size
  size="$(identify -format '%wx%h' "$scratch/$1.png")"
  "$EXPECTED" "$scratch/frame.bin" "${size%x*}" "${size#*x}" "$scratch/expected.ppm" ||
    fail "no expected picture"
  if [ "$(compare -metric AE "$scratch/$1.png" "$scratch/expected.ppm" null: 2>&1 || true)" = 0 ]; then
    echo none
    return
  fi
  convert "$scratch/$1.png" "$scratch/expected.ppm" -compose difference -composite -threshold 0 \
    -format '%@' info:
}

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
sleep 0.3
capture notice
expect_notice notice 9
# The game's screenshot of the screen as shown, taken under the notice.
xdotool key Print
expect_title "Kelmoran - screenshot kelmoran-* in $HOME/Pictures/Kelmoran"
expect_title "Kelmoran"
sleep 0.3
capture gone
[ "$(differing_box gone)" = none ] || fail "the notice stayed: $(differing_box gone)"

# Fullscreen takes a window manager.
openbox >"$scratch/openbox.log" 2>&1 &
sleep 0.5
xdotool windowfocus --sync "$window"
xdotool key alt+Return
for _ in $(seq 30); do
  [ "$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')" = 1280x1024 ] && break
  sleep 0.1
done
sleep 0.3
xdotool key alt+m
expect_title "Kelmoran - sound on"
sleep 0.3
capture fullscreen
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

# A replay of a second of the attract display.
cp "$SOURCE/data/hi.dat" "$scratch/run/hi.dat"
printf 'wait 1.5\nend\n' >"$scratch/short.txt"
(cd "$scratch/run" && "$BINARY" --headless --script "$scratch/short.txt" --record "$scratch/r.kmr") ||
  fail "the recording failed"
(cd "$scratch/run" && exec env "${game_env[@]}" "$BINARY" --renderer "$RENDERER" \
  --replay "$scratch/r.kmr" >"$scratch/replay-out.log" 2>"$scratch/replay-err.log") &
game_pid=$!
find_window

# The marker: a black box at the top right, three font pixels in, with
# "Replay" in white.
expect_marker() {
  local w x y edge white
  layout_of "$1"
  w=$(((6 * 8 + 4) * s)) y=$((py + 3 * s))
  x=$((px + pw - 3 * s - w))
  edge="$(convert "$scratch/$1.png" -crop "$((w - 2 * s))x${s}+$((x + s))+$((y + s))" +repage \
    -format '%[fx:maxima]' info:)"
  awk -v e="$edge" 'BEGIN { exit !(e < 0.01) }' || fail "$1: no black box of the marker ($edge)"
  white="$(white_in "$1" "$((w - 4 * s))x$((8 * s))+$((x + 2 * s))+$((y + 2 * s))")"
  awk -v m="$white" 'BEGIN { exit !(m > 0.1) }' || fail "$1: no word in the marker ($white)"
}
sleep 0.3
capture playing
expect_marker playing
mean() { convert "$scratch/$1.png" -format '%[fx:mean]' info:; }
xdotool key space
sleep 0.4
capture paused
expect_marker paused
awk -v p="$(mean paused)" -v b="$(mean playing)" 'BEGIN { exit !(p < 0.7 * b) }' ||
  fail "the paused replay is not dimmed: $(mean paused) against $(mean playing)"
xdotool key space

# The end card, and the replay again from its start at Enter, the same
# process run anew.
expect_card() {
  expect_title "Kelmoran - end of the replay"
  sleep 0.3
  capture "$1"
  local white
  layout_of "$1"
  white="$(white_in "$1" "$((pw * 6 / 10))x$((ph / 5))+$((px + pw * 2 / 10))+$((py + ph * 4 / 10))")"
  awk -v m="$white" 'BEGIN { exit !(m > 0.02) }' || fail "$1: no end card ($white)"
  kill -0 "$game_pid" 2>/dev/null || fail "$1: the replay closed at its end"
}
expect_card ended
# Enter: the program starts the replay again, in a window of its own.
xdotool key Return
sleep 0.5
find_window
sleep 0.3
capture again
expect_marker again
expect_card ended-again
xdotool key Escape
wait_for_end 10
[ "$game_status" -eq 0 ] || fail "replay: status $game_status: $(cat "$scratch/replay-err.log")"
grep -v '^CRITICAL' "$scratch/replay-err.log" | grep -q . &&
  fail "replay: $(cat "$scratch/replay-err.log")"
echo "window_messages: ok"
