#!/usr/bin/env bash
# Records the replay fixtures of tests/e2e/recordings/ with the real program in
# a window: a private Xvfb display, keys sent by xdotool as a player would. Run
# it (after ./scripts/test.sh has built build/) when a deliberate change of the
# game's rules makes the fixtures diverge, and commit what it writes. Each game
# is new (the clock seeds the random numbers), so the files differ each time.
# With names, it records only those fixtures: record-fixtures.sh [NAME...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"
# The player that reads the well runs on Debian's own Python, standard library only.
install_missing xvfb xdotool imagemagick python3
BINARY="$(realpath "${KELMORAN_BINARY:-$REPO/build/kelmoran}")"
OUT="$REPO/tests/e2e/recordings"

work="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "record-fixtures: $*" >&2
  exit 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# Ten entries of 1 point each: every game enters the table.
low_table() {
  local entry
  for entry in Ada Ben Cleo Dan Eve Finn Gail Hal Iris Joe; do
    printf '%-20s1 00001\r\n' "$entry"
  done
}

# The name prompt is on screen: white text on text row 19 of the 960x720 window.
prompt_shown() {
  local white
  white="$(import -window "$window" png:- 2>/dev/null |
    convert - -crop 600x26+288+518 +repage -fx 'r>0.9&&g>0.9&&b>0.9' -format '%[fx:mean]' info:)" ||
    return 1
  awk -v w="$white" 'BEGIN { exit !(w > 0.05) }'
}

# Plays pieces, each moved by the next entry of MOVES (xdotool key names,
# blank for none) and dropped, until the game is over and the name prompt shows.
play_until_prompt() {
  local moves=("$@") piece=0
  xdotool key space
  sleep 1
  until prompt_shown; do
    [ "$piece" -lt 400 ] || fail "no name prompt after $piece pieces"
    # shellcheck disable=SC2086
    [ -n "${moves[piece % ${#moves[@]}]}" ] && xdotool key --delay 60 ${moves[piece % ${#moves[@]}]}
    xdotool key space
    piece=$((piece + 1))
    sleep 0.5
  done
}

# record NAME PLAYER: records a run in which the function PLAYER plays, then
# Escape ends the program; keeps NAME.kmr, the table it left (NAME.hi.dat) and
# the hash its headless replay prints (NAME.hash). A game that PLAYER fails
# (its goal not reached) is played again, up to three times.
record() {
  local name="$1" player="$2" dir="$work/$1" attempt
  if [ "${#wanted[@]}" -gt 0 ] && [[ " ${wanted[*]} " != *" $name "* ]]; then return 0; fi
  for attempt in 1 2 3; do
    rm -rf "$dir"
    mkdir "$dir"
    cp "$REPO/data/klmoran.bin" "$dir/"
    low_table >"$dir/hi.dat"
    # The exact game: nothing over the picture that the player reads.
    (cd "$dir" && exec env SDL_AUDIODRIVER=dummy "$BINARY" --classic --record "$dir/$name.kmr") &
    game_pid=$!
    window="$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelmoran$' | head -n 1)" ||
      fail "$name: no window"
    xdotool windowfocus --sync "$window"
    # A subshell of its own, where a failed step still ends the player.
    "$player" &
    if wait "$!"; then break; fi
    kill "$game_pid"
    wait "$game_pid" || true
    game_pid=""
    [ "$attempt" -lt 3 ] || fail "$name: the player did not reach its goal in three games"
    echo "record-fixtures: $name: game $attempt failed, playing another"
  done
  sleep 2
  for _ in $(seq 60); do
    kill -0 "$game_pid" 2>/dev/null || break
    xdotool key Escape
    sleep 1
  done
  wait "$game_pid" || fail "$name: the recorded run ended with status $?"
  game_pid=""
  (cd "$work" && "$BINARY" --replay "$dir/$name.kmr" --headless) >"$dir/$name.hash" ||
    fail "$name: the recording does not replay"
  mkdir -p "$OUT"
  cp "$dir/$name.kmr" "$dir/$name.hash" "$OUT/"
  cp "$dir/hi.dat" "$OUT/$name.hi.dat"
  echo "record-fixtures: $name: $(stat -c %s "$dir/$name.kmr") bytes"
}

# Drops every piece where it appears until the well is full, then types a name
# with a comma (refused: "Redo from start") and one made with the editing keys.
fill_the_well() {
  play_until_prompt ""
  xdotool type --delay 80 "Smith, J"
  xdotool key Return
  sleep 0.5
  xdotool type --delay 80 "Bobby"
  xdotool key --delay 80 BackSpace Left Left Home Insert a Insert Delete End Return
}

# Spreads the pieces over the well, turned now and then, for a longer game.
spread_the_pieces() {
  play_until_prompt "4 4 4 4 4" "6 6 6 6 6" "4 4 4" "6 6 6" "4" "6" "" "5 4 4 4 4" \
    "5 6 6 6 6" "5 5 4 4" "5 5 6 6" "5"
  xdotool type --delay 80 "Spread"
  xdotool key Return
}

# Plays with scripts/fixture_player.py (GOAL...) and types NAME when the game
# has ended: play_by_sight NAME GOAL...
play_by_sight() {
  local name="$1" _
  shift
  /usr/bin/python3 "$REPO/scripts/fixture_player.py" "$BINARY" "$window" "$@" || return 1
  for _ in $(seq 40); do
    prompt_shown && break
    sleep 0.25
  done
  prompt_shown || fail "no name prompt after the game"
  xdotool type --delay 80 "$name"
  xdotool key Return
}

# Clears groups until level 3 and plays a few pieces there.
to_level_three() { play_by_sight "Chains" level 3; }

# Plays until a stone piece and a bomb have landed (the bomb on a stone when
# there is one).
bombs_and_stones() { play_by_sight "Bombs" bombs-stones; }

wanted=("$@")
record fill-the-well fill_the_well
record spread-the-pieces spread_the_pieces
record to-level-three to_level_three
record bombs-and-stones bombs_and_stones
