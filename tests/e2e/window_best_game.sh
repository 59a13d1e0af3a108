#!/usr/bin/env bash
# Games in the window that enter the table leave their recordings beside
# hi.dat, one per entry, moved down with their entries; --replay-entry N
# replays entry N's game to the table it made.
source "$(dirname "$0")/window_common.bash"

start_xvfb
for name in Ada Ben Cleo Dan Eve Finn Gail Hal Iris Joe; do
  printf '%-20s1 00001\r\n' "$name"
done >"$scratch/run/hi.dat"

# One game: a piece dropped at once until the well is full, then the name.
play_game() {
  start_game
  xdotool key space
  sleep 1
  for _ in $(seq 80); do
    xdotool key space
    sleep 0.3
    white="$(import -window "$window" png:- 2>/dev/null |
      convert - -crop 600x26+288+518 +repage -fx 'r>0.9&&g>0.9&&b>0.9' -format '%[fx:mean]' info:)" ||
      white=0
    awk -v w="$white" 'BEGIN { exit !(w > 0.05) }' && break
  done
  wait_for_prompt 5
  xdotool type --delay 60 "$1"
  enter_name_and_quit
}

play_game First
[ -f "$scratch/run/hi.dat.1.kmr" ] || fail "no recording of the first game: $(ls "$scratch/run")"
grep -q '^First ' "$scratch/run/hi.dat" || fail "First is not in the table"
position="$(grep -n '^First ' "$scratch/run/hi.dat" | cut -d: -f1)"
[ "$position" -eq 1 ] || fail "First is entry $position"
play_game Second
second="$(grep -n '^Second ' "$scratch/run/hi.dat" | cut -d: -f1)"
first="$(grep -n '^First ' "$scratch/run/hi.dat" | cut -d: -f1)"
[ -f "$scratch/run/hi.dat.$second.kmr" ] && [ -f "$scratch/run/hi.dat.$first.kmr" ] ||
  fail "entries $first and $second: $(ls "$scratch/run")"
[ "$(ls "$scratch/run" | grep -c '\.kmr$')" -eq 2 ] || fail "recordings: $(ls "$scratch/run")"

table="$(cat "$scratch/run/hi.dat")"
for entry in "$first" "$second"; do
  (cd "$scratch/run" && "$BINARY" --replay-entry "$entry" --headless) >"$scratch/entry.log" 2>&1 ||
    fail "entry $entry does not replay: $(cat "$scratch/entry.log")"
  grep -Eq '^[0-9a-f]{16}$' "$scratch/entry.log" || fail "entry $entry: $(cat "$scratch/entry.log")"
done
[ "$(cat "$scratch/run/hi.dat")" = "$table" ] || fail "a replay changed the table"
status=0
(cd "$scratch/run" && "$BINARY" --replay-entry 7 --headless) >"$scratch/entry.log" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q '^kelmoran: entry 7 of the table has no recording$' "$scratch/entry.log" ||
  fail "entry 7: status $status: $(cat "$scratch/entry.log")"
echo "window_best_game: ok (entries $first and $second)"
