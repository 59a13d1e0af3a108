#!/usr/bin/env bash
# Real key events in the window during the name entry: the keypad's digits give
# digits with NumLock off, and Alt+Enter switches the display without reaching
# the entry, which a plain Enter would end.
source "$(dirname "$0")/window_common.bash"

for _ in $(seq 10); do printf 'Nobody              1 -0001\r\n'; done >"$scratch/run/hi.dat"

start_xvfb
start_game
xdotool key --delay 30 space Escape
xdotool type --delay 30 'K'
# With NumLock off these are the keypad's 1, 2 and 3.
xdotool key --delay 30 KP_End KP_Down KP_Next
xdotool key --delay 200 alt+Return alt+KP_Enter
xdotool type --delay 30 'Z'
enter_name_and_quit
[ "$first" = $'K123Z               1 00000\r' ] || fail "first line: $first"
echo "window_keypad: ok"
