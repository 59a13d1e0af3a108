#!/usr/bin/env bash
# A game played with a pad, in one window session on a French keyboard: a
# virtual game controller (tests/tools/virtual_pad.cpp, preloaded) is plugged
# in and starts a game; the keyboard's arrows and the top row's "4", which
# types an apostrophe there, move the piece, the keypad's Down with NumLock
# off drops it; the pad moves by the settings' binding and mappings, turns
# and drops, pauses, is pulled out (which pauses) and plugged in again, ends
# the game and enters a name with the picker, and ends the program. The recording of the game holds the keys,
# and replays headless to the same end.
source "$(dirname "$0")/window_common.bash"
PAD_LIBRARY="$(realpath "$4")"
# The arrow keys and the top row by place are comforts of the window.
game_options=()

start_xvfb
setxkbmap fr
low_table
mkfifo "$scratch/pad"
# The pad is a joystick that SDL knows no mapping for: the file of mappings
# that the settings name makes it a controller, with the d-pad's left and
# right the other way round; the settings bind Y to the game's 4.
mkdir -p "$scratch/config/kelmoran"
printf '[gamepad]\n4 = y\nmappings = %s\n' "$scratch/pads.txt" \
  >"$scratch/config/kelmoran/kelmoran.conf"
{
  echo '# The virtual arcade pad'
  printf '%s,Virtual Controller,%s%s\n' ff0000005669727475616c2041007608 \
    'a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,' \
    'leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b14,dpright:b13,leftx:a0,lefty:a1,platform:Linux,'
} >"$scratch/pads.txt"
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

pad attach joystick
expect_title 'Kelmoran - gamepad connected'
# The well's eleven columns, 0 or 1 for each: whether a cell in it is lit,
# dimmed by a pause or not. The window shows the 320x200 screen at 960x720,
# the well's columns 24 pixels wide from the left edge and its 21 rows down
# to window row 604; a falling piece is looked for in the top sixteen rows,
# above what the first piece leaves at the bottom, and the whole well with
# "columns all".
columns() {
  local height=460
  [ "${1:-}" = all ] && height=600
  import -window "$window" png:- 2>/dev/null |
    convert - -crop "264x$height+0+0" +repage -channel RGB -threshold 10% +channel \
      -scale 11x1! -depth 8 txt:- | tail -n +2 |
    sed 's/.*: (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/' |
    awk '{ printf "%s", ($1 + $2 + $3 > 6) ? 1 : 0 } END { print "" }'
}
# The first lit column (0 ... 10) of a columns() string.
leftmost() { local lit="${1%%1*}"; echo "${#lit}"; }
# A piece falls a row every 0.2 s, faster than a slow machine looks at the
# window, but stands still while the game is paused: each move is made with
# the game running and looked at paused. hold pauses with the Pause key, or
# with the pad's Start after a move of the pad (a pad's presses and the
# keyboard's reach the program in no given order); go_on ends the pause.
hold() {
  if [ "$1" = pad ]; then pad press start; else xdotool key Pause; fi
  expect_title 'Kelmoran - paused'
}
go_on() {
  xdotool key Pause
  expect_title 'Kelmoran'
}
# move key|pad COLUMN INPUT: from a paused game, types the key (or presses
# the pad's button) and waits for the falling piece's first lit column to be
# COLUMN. Until the program has read the input, each look lets the game run
# a moment.
move() {
  local device="$1" want="$2" input="$3"
  go_on
  if [ "$device" = pad ]; then pad press "$input"; else xdotool key "$input"; fi
  for _ in $(seq 10); do
    hold "$device"
    [ "$(leftmost "$(columns)")" -eq "$want" ] && return 0
    go_on
  done
  fail "the piece's first column is $(leftmost "$(columns)"), not $want ($(columns))"
}

# Waits up to 10 s for a piece to show at the top of the well (a piece shows
# once it falls a row): one to four columns side by side; sets at to its
# first column.
next_piece() {
  local lit
  for _ in $(seq 100); do
    lit="$(columns)"
    [[ "$lit" =~ ^0*1{1,4}0*$ ]] && break
    sleep 0.1
  done
  at="$(leftmost "$lit")"
  [ "$at" -gt 1 ] || fail "no piece came in the well: $lit"
}

# Start types the space that starts a game once the attract board ends: up to
# 20 s for the game's well, which holds nothing but its first piece.
presses start
for _ in $(seq 200); do
  [[ "$(columns all)" =~ ^0*1{0,4}0*$ ]] && break
  sleep 0.1
done
next_piece
hold key
move key $((at - 1)) apostrophe
move key "$at" Right
move key $((at - 1)) Left
# The piece lands in a moment, some rows before it would have fallen there.
go_on
xdotool key KP_Down
for _ in $(seq 10); do
  bottom="$(import -window "$window" png:- 2>/dev/null |
    convert - -crop 264x24+0+576 +repage -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)"
  awk -v b="$bottom" 'BEGIN { exit !(b > 0.5) }' && break
  sleep 0.1
done
awk -v b="$bottom" 'BEGIN { exit !(b > 0.5) }' || fail "the keypad's Down did not drop the piece"
# The settings' binding and mappings: Y types 4, the d-pad's right is left.
next_piece
hold key
move pad $((at - 1)) y
move pad $((at - 2)) dpright
go_on
presses dpleft a
pad axis leftx -30000
sleep 0.15
pad axis leftx 0
presses b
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
pad attach joystick
expect_title 'Kelmoran - gamepad connected'
presses a b
# Back ends the game; at the prompt up twice picks B, right (the d-pad's
# left, by the mappings) moves on, up picks A, Start ends the name; Back then
# ends the program.
presses back
wait_for_prompt 10
presses dpup dpup dpleft dpup start back
wait_for_end 30
[ "$game_status" -eq 0 ] || fail "exit status $game_status"
exec 4>&-

first="$(head -n 1 "$scratch/run/hi.dat")"
[[ "$first" == "BA "* ]] || fail "first line: $first"
[ -f "$scratch/run/hi.dat.1.kmr" ] || fail "no recording of the game: $(ls "$scratch/run")"
(cd "$scratch/run" && "$BINARY" --replay-entry 1 --headless) >"$scratch/entry.log" 2>&1 ||
  fail "the pad's game does not replay: $(cat "$scratch/entry.log")"
echo "window_gamepad: ok ($first)"
