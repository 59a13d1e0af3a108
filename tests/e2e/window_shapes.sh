#!/usr/bin/env bash
# The picture's shapes in a real window, on the report of a run-time error:
# with whole factors the default window shows each pixel as a block of 3 x 3
# between two bars of 60 rows, and with square pixels the window is 960 x 600;
# either way the picture, sampled once per frame pixel, is the headless shot.
source "$(dirname "$0")/window_common.bash"

start_xvfb
shoot_error_report_headless

# Checks the window's picture at $1 (WIDTHxHEIGHT+X+Y) against the shot.
expect_picture() {
  import -window "$window" "$scratch/window.png" || fail "cannot capture the window"
  convert "$scratch/window.png" -crop "$1" +repage -sample '320x200!' "$scratch/picture.png"
  [ "$(differ "$scratch/picture.png")" = "0" ] ||
    fail "$2: the picture differs in $(differ "$scratch/picture.png") pixels"
}
# The window's size, WIDTHxHEIGHT.
window_size() {
  xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'
}
end_prompt() {
  xdotool key space
  wait_for_end 10
}

start_error_prompt --integer-scale
sleep 0.5 # the picture of the report is presented
[ "$(window_size)" = "960x720" ] || fail "whole factors: the window is $(window_size)"
expect_picture 960x600+0+60 "whole factors"
convert "$scratch/window.png" -crop 960x60+0+0 -format '%[fx:maxima]' info: >"$scratch/bar.txt"
[ "$(cat "$scratch/bar.txt")" = "0" ] || fail "whole factors: the top bar is not black"
end_prompt

# Without the window's size that the settings kept from the run before.
rm -rf "$scratch/config"
start_error_prompt --square-pixels
sleep 0.5
[ "$(window_size)" = "960x600" ] || fail "square pixels: the window is $(window_size)"
expect_picture 960x600+0+0 "square pixels"
end_prompt
echo "window_shapes: ok"
