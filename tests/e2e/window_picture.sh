#!/usr/bin/env bash
# The window shows the frame exactly as the program's own scaler draws it: the
# error report's screen, dumped by a headless run of the same moment and scaled
# by expected_picture, against the window's pixels at several window sizes.
source "$(dirname "$0")/window_common.bash"
EXPECTED="$(dirname "$BINARY")/tests/expected_picture"

rm "$scratch/run/hi.dat"
cat >"$scratch/dump.txt" <<SCRIPT
wait 2
dump "$scratch/frame.bin"
key " "
wait 1
SCRIPT
# script(1) gives both runs a terminal, so that both show the prompt. The run
# ends with the error's status.
(cd "$scratch/run" && script -qfec "'$BINARY' --headless --script '$scratch/dump.txt'" /dev/null \
  >"$scratch/headless.log" 2>&1 </dev/null) || true
[ -s "$scratch/frame.bin" ] || fail "no dump"

start_xvfb
# With the focus, so that no pause for a lost focus dims the picture.
start_error_prompt
# Room for the tallest size below.
xdotool windowmove --sync "$window" 0 0

# Compares the window with the expected picture of a size, by default the
# window's own, cut to the window at the corner given (+0+0 the top left):
# same_picture WHAT [WxH] [LAID_OUT_WxH] [CORNER]
same_picture() {
  local size layout differ
  import -window "$window" "$scratch/window.png" || fail "$1: no capture"
  size="$(identify -format '%wx%h' "$scratch/window.png")"
  [ -z "${2:-}" ] || [ "$size" = "$2" ] || fail "$1: window is $size, not $2"
  layout="${3:-$size}"
  "$EXPECTED" "$scratch/frame.bin" "${layout%x*}" "${layout#*x}" "$scratch/expected.ppm" ||
    fail "$1: no expected picture"
  convert "$scratch/expected.ppm" -crop "$size${4:-+0+0}" +repage "$scratch/expected.png"
  differ="$(compare -metric AE "$scratch/window.png" "$scratch/expected.png" null: 2>&1)" || true
  [ "$differ" = 0 ] || fail "$1 ($size): $differ pixels differ"
  echo "$1 ($size): the same"
}

# Waits for the window to take a size and its picture to settle.
settle() {
  for _ in $(seq 20); do
    sleep 0.25
    [ "$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')" = "$1" ] && break
  done
  sleep 0.5
}

same_picture "default window" 960x720
for size in 1280x720 800x1000 1001x757 320x240; do
  xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  settle "$size"
  same_picture "resized" "$size"
done
xdotool windowsize "$window" 960 720
settle 960x720
# Alt+Enter: without a window manager the window keeps its size while SDL lays
# the picture out for the whole screen (1280x1024), so the window shows a
# corner of that picture: the top left of the surface, the bottom left of the
# renderer's (GL counts rows from the bottom).
xdotool windowfocus --sync "$window" && xdotool key alt+Return
sleep 1
corner=+0+0
[ "$RENDERER" = gpu ] && corner=+0+304
same_picture "fullscreen" "" 1280x1024 "$corner"
xdotool key alt+Return
settle 960x720
same_picture "back from fullscreen" 960x720

xdotool key space
wait_for_end 10
[ "$game_status" -eq 1 ] || fail "after a key: exit status $game_status (not the error's 1)"
echo "window_picture: ok"
