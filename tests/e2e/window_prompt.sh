#!/usr/bin/env bash
# A run-time error in a window run on a terminal: the report, then the prompt,
# which waits for a key without holding a core; status 1 after it, whether a
# key or SIGTERM ends the prompt.
source "$(dirname "$0")/window_common.bash"

rm "$scratch/run/hi.dat"
start_xvfb

# Starts the program with a terminal (script(1)), so that it asks for a key,
# and waits for its prompt; sets program to the program's own process.
start_at_prompt() {
  (cd "$scratch/run" && exec script -qfec "exec env ${game_env[*]@Q} '$BINARY' --renderer $RENDERER" /dev/null \
    >"$scratch/terminal.log" 2>&1 </dev/null) &
  game_pid=$!
  window="$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelmoran$' | head -n 1)" ||
    fail "no window appeared"
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  for _ in $(seq 100); do
    grep -q 'Hit any key to return to system' "$scratch/terminal.log" && break
    sleep 0.1
  done
  grep -q 'File not found in module KELMORAN at address ' "$scratch/terminal.log" ||
    fail "no report: $(cat "$scratch/terminal.log")"
  program="$(pgrep -P "$game_pid" -x kelmoran)" || fail "program not found"
}

start_at_prompt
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

start_at_prompt
kill -s TERM "$program"
wait_for_end 10
[ "$game_status" -eq 1 ] || fail "after SIGTERM: exit status $game_status"
echo "window_prompt: ok ($((after - before)) ticks in 3 s)"
