#!/usr/bin/env bash
# SIGTERM and SIGINT end a window run through the program's end, with status 0.
source "$(dirname "$0")/window_common.bash"

start_xvfb
for signal in TERM INT; do
  start_game
  sleep 1
  kill -s "$signal" "$game_pid"
  wait_for_end 10
  [ "$game_status" -eq 0 ] || fail "SIG$signal: exit status $game_status"
done
echo "window_signals: ok"
