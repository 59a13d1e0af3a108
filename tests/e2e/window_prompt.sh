#!/usr/bin/env bash
# A run-time error in a window run on a terminal: the report, then the prompt,
# which waits for a key without holding a core; status 1 after it, whether a
# key or SIGTERM ends the prompt.
source "$(dirname "$0")/window_common.bash"

start_xvfb
start_error_prompt
before="$(cpu_ticks "$program")"
sleep 3
after="$(cpu_ticks "$program")"
hz="$(getconf CLK_TCK)"
# A loose bound: a loop that spins takes all 3 s; the waiting prompt a few ticks.
[ $((after - before)) -lt $((hz * 3 / 4)) ] ||
  fail "the prompt took $((after - before)) ticks of CPU in 3 s"
xdotool key space
wait_for_end 10
[ "$game_status" -eq 1 ] || fail "after a key: exit status $game_status"

start_error_prompt
kill -s TERM "$program"
wait_for_end 10
[ "$game_status" -eq 1 ] || fail "after SIGTERM: exit status $game_status"
echo "window_prompt: ok ($((after - before)) ticks in 3 s)"
