#!/usr/bin/env bash
# A key held down in the window during the name entry repeats at the PC's
# rate, not the desktop's: the press, then a repeat 0.5 s on and 10.9 a second
# after that, so about 9 characters in 1.2 s.
source "$(dirname "$0")/window_common.bash"

for _ in $(seq 10); do printf 'Nobody              1 -0001\r\n'; done >"$scratch/run/hi.dat"

start_xvfb
start_game
xdotool key --delay 30 space Escape
# Held only once the entry waits, so that no repeat goes to the game.
wait_for_prompt 30
xdotool keydown x
sleep 1.2
xdotool keyup x
enter_name_and_quit
name="${first%%[^x]*}"
[ "${#name}" -ge 6 ] && [ "${#name}" -le 11 ] || fail "held for 1.2 s, typed ${#name}: $first"
echo "window_repeat: ${#name} characters"
