#!/usr/bin/env bash
# The real program in a window on Xvfb: it shows the picture, and Escape in the
# attract display ends it with status 0.
source "$(dirname "$0")/window_common.bash"

start_xvfb
start_game
sleep 1
import -window root "$scratch/screen.png" || fail "no screenshot"
colours="$(identify -format '%k' "$scratch/screen.png")"
[ "$colours" -gt 8 ] || fail "the screen shows $colours colours"
brightest="$(convert "$scratch/screen.png" -colorspace Gray -format '%[fx:maxima]' info:)"
[ "$brightest" != 0 ] || fail "the screen is black"

xdotool key Escape
wait_for_end 20
[ "$game_status" -eq 0 ] || fail "exit status $game_status"
[ ! -s "$scratch/game-out.log" ] || fail "unexpected output: $(cat "$scratch/game-out.log")"
echo "window_escape: ok ($colours colours)"
