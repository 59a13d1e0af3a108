#!/usr/bin/env bash
# The player that records the fixtures (scripts/fixture_player.py) in the real
# window: it reads every piece and foresees every landing and clear from the
# pixels, or it loses its way; it plays to level 2, which the table it enters
# then records.
source "$(dirname "$0")/window_common.bash"

start_xvfb
low_table
start_game
/usr/bin/python3 "$SOURCE/scripts/fixture_player.py" "$BINARY" "$window" level 2 \
  2>"$scratch/player.log" ||
  fail "the player did not reach level 2"
wait_for_prompt 10
xdotool type --delay 60 "Player"
enter_name_and_quit
[[ "$first" == "Player              2 "* ]] || fail "entry 1: $first"
echo "window_fixture_player: ok ($(tail -n 1 "$scratch/player.log"))"
