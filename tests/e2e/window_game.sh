#!/usr/bin/env bash
# A short game with real key events in the window: start, a few moves, Escape,
# a name for the table, Escape to quit; the table is rewritten with the name on top.
source "$(dirname "$0")/window_common.bash"

# Entries worth -1, so that any score qualifies, even the 0 of a short game.
for _ in $(seq 10); do printf 'Nobody              1 -0001\r\n'; done >"$scratch/run/hi.dat"

start_xvfb
start_game
# Keys typed while the attract board resolves wait in the buffer and are taken
# in order: the space starts the game, Escape ends it, the rest is the name.
xdotool type --delay 30 ' 465'
xdotool key --delay 30 Escape
xdotool type --delay 30 'Xvfb'
enter_name_and_quit

size="$(stat -c %s "$scratch/run/hi.dat")"
[ "$size" -eq 290 ] || fail "hi.dat has $size bytes"
[ "$first" = $'Xvfb                1 00000\r' ] || fail "first line: $first"
second="$(sed -n 2p "$scratch/run/hi.dat")"
[ "$second" = $'Nobody              1 -0001\r' ] || fail "second line: $second"
echo "window_game: ok"
