#!/usr/bin/env bash
# A game played with a pad alone, in one window session: a virtual game
# controller (tests/tools/virtual_pad.cpp, preloaded) is plugged in, starts a
# game, moves, turns and drops, pauses, is pulled out (which pauses) and
# plugged in again, ends the game and enters a name with the picker, and ends
# the program. The recording of the game holds the keys, and replays
# headless to the same end.
source "$(dirname "$0")/window_common.bash"
PAD_LIBRARY="$4"

start_xvfb
low_table
mkfifo "$scratch/pad"
game_env=(SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$scratch/config" KELMORAN_PAD_FIFO="$scratch/pad"
  LD_PRELOAD="${KELMORAN_TEST_PRELOAD:-} $PAD_LIBRARY")
start_game
exec 4>"$scratch/pad"
pad() { echo "$*" >&4; }
# The pad's presses, 0.15 s apart.
presses() {
  for button in "$@"; do
    pad press "$button"
    sleep 0.15
  done
}

pad attach
expect_title 'Kelmoran - gamepad connected'
# Start types the space that starts a game; the attract board ends first.
presses start
sleep 2
presses dpleft dpleft a dpright
pad axis leftx -30000
sleep 0.15
pad axis leftx 0
presses b
sleep 1
# In a game Start pauses, and any button ends the pause.
presses start
expect_title 'Kelmoran - paused'
presses a
expect_title 'Kelmoran'
# Pulled out, the pad pauses the game; plugged in again, a press goes on.
pad detach
expect_title 'Kelmoran - gamepad disconnected'
# The notice goes after three seconds; the pause stays.
expect_title 'Kelmoran - paused'
pad attach
expect_title 'Kelmoran - gamepad connected'
presses a
presses b
sleep 1
# Back ends the game; the name is picked: B, then right, then A A... as "BA".
presses back
wait_for_prompt 10
presses dpup dpup dpright dpup start
sleep 2
presses back
wait_for_end 30
[ "$game_status" -eq 0 ] || fail "exit status $game_status"
exec 4>&-

first="$(head -n 1 "$scratch/run/hi.dat")"
[[ "$first" == "BA "* ]] || fail "first line: $first"
[ -f "$scratch/run/hi.dat.1.kmr" ] || fail "no recording of the game: $(ls "$scratch/run")"
(cd "$scratch/run" && "$BINARY" --replay-entry 1 --headless) >"$scratch/entry.log" 2>&1 ||
  fail "the pad's game does not replay: $(cat "$scratch/entry.log")"
echo "window_gamepad: ok ($first)"
