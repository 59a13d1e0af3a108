#!/usr/bin/env bash
# A recorded run replayed in the window: at the recorded pace, with the
# recorded sound, Space pausing it and Escape ending it; the player's hi.dat is
# left alone.
source "$(dirname "$0")/window_common.bash"

# A game that enters the table and plays the chain tune in the attract display
# after it: about 7.5 s of recorded time.
printf '%s\n' 'clock 30000' 'key " "' 'key "4"' 'key " "' 'wait 1' 'key esc' 'wait 0.5' \
  'type "Zed"' 'key enter' 'wait 6' 'end' >"$scratch/game.txt"
(cd "$scratch/run" && "$BINARY" --headless --script "$scratch/game.txt" --record "$scratch/game.kmr") ||
  fail "the recording failed"
cp "$SOURCE/data/hi.dat" "$scratch/run/hi.dat"

start_xvfb
# replay [keys...]: the replay in the window, the keys sent at the given
# seconds ("1:space"; "4:shot" takes a screenshot, shot-4.png); sets
# game_status and seconds, the replay's wall time.
replay() {
  local began
  began="$(date +%s.%N)"
  (cd "$scratch/run" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/sound.raw" \
    LD_PRELOAD="${KELMORAN_TEST_PRELOAD:-}" "$BINARY" --renderer "$RENDERER" \
    --replay "$scratch/game.kmr" >"$scratch/replay-out.log" 2>"$scratch/replay-err.log") &
  game_pid=$!
  find_window
  local at=0
  for step in "$@"; do
    sleep "$(awk -v a="${step%%:*}" -v b="$at" 'BEGIN { print a - b }')"
    at="${step%%:*}"
    if [ "${step#*:}" = shot ]; then
      import -window "$window" "$scratch/shot-${step%%:*}.png" || fail "no screenshot"
    else
      xdotool key "${step#*:}"
    fi
  done
  # At its end the replay's card waits for the viewer: Escape closes.
  for _ in $(seq 600); do
    kill -0 "$game_pid" 2>/dev/null || break
    [ "$(title 2>/dev/null)" = "Kelmoran - end of the replay" ] && xdotool key Escape
    sleep 0.1
  done
  wait_for_end 5
  seconds="$(awk -v a="$began" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')"
}

replay
[ "$game_status" -eq 0 ] || fail "replay: status $game_status: $(cat "$scratch/replay-err.log")"
grep -v '^CRITICAL' "$scratch/replay-err.log" | grep -q . &&
  fail "replay: $(cat "$scratch/replay-err.log")"
plain="$seconds"
awk -v s="$plain" 'BEGIN { exit !(s >= 7 && s < 60) }' || fail "the replay took $plain s, not about 7.5"
cmp -s "$scratch/run/hi.dat" "$SOURCE/data/hi.dat" || fail "the replay changed the player's hi.dat"
# The tunes sound: samples well above silence in the disk driver's output.
peak="$(sox -t f32 -r 48000 -c 1 "$scratch/sound.raw" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')"
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || fail "the replay is silent (peak $peak)"

# Paused, the picture stands still; the replay then goes on to its end.
replay 3:space 4:shot 6:shot 7:space
[ "$game_status" -eq 0 ] || fail "paused replay: status $game_status: $(cat "$scratch/replay-err.log")"
compare -metric AE "$scratch/shot-4.png" "$scratch/shot-6.png" null: 2>"$scratch/compare.log" ||
  fail "the picture moved during the pause: $(cat "$scratch/compare.log") pixels"
paused="$seconds"

replay 1:Escape
[ "$game_status" -eq 0 ] || fail "ended replay: status $game_status"
awk -v s="$seconds" -v p="$plain" 'BEGIN { exit !(s < p - 3) }' ||
  fail "Escape at 1 s: the replay still lasted $seconds s"
grep -v '^CRITICAL' "$scratch/replay-err.log" | grep -q . &&
  fail "ended replay: $(cat "$scratch/replay-err.log")"
echo "window_replay: ok (replay $plain s, with a 4 s pause $paused s, peak $peak)"
