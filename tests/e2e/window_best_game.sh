#!/usr/bin/env bash
# Games in the window that enter the table leave their recordings beside
# hi.dat, one per entry, moved down with their entries, and the recording of
# the entry that leaves a full table goes with it; --replay-entry N replays
# entry N's game to the table it made.
source "$(dirname "$0")/window_common.bash"

start_xvfb
low_table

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
status=0
(cd "$scratch/run" && "$BINARY" --replay-entry 7 --headless) >"$scratch/entry.log" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q '^kelmoran: entry 7 of the table has no recording$' "$scratch/entry.log" ||
  fail "entry 7: status $status: $(cat "$scratch/entry.log")"

# The name of entry $1 of the table.
entry_name() { sed -n "${1}p" "$scratch/run/hi.dat" | cut -c1-20 | sed 's/ *$//'; }

# A full table with a recording for every entry: the other nine get one of
# their own, each a text that names its entry, and every recording is kept
# aside under its entry's name.
mkdir "$scratch/before"
for entry in $(seq 10); do
  name="$(entry_name "$entry")"
  [ -f "$scratch/run/hi.dat.$entry.kmr" ] ||
    printf 'the recording of %s\n' "$name" >"$scratch/run/hi.dat.$entry.kmr"
  cp "$scratch/run/hi.dat.$entry.kmr" "$scratch/before/$name"
done
last="$(entry_name 10)"
play_game Second
second="$(grep -n '^Second ' "$scratch/run/hi.dat" | cut -d: -f1)"
first="$(grep -n '^First ' "$scratch/run/hi.dat" | cut -d: -f1)"
! grep -q "^$last " "$scratch/run/hi.dat" || fail "$last is still in the table"
[ "$(ls "$scratch/run" | grep -c '\.kmr$')" -eq 10 ] || fail "recordings: $(ls "$scratch/run")"
# Each entry's recording moved with it, the new one is the game's own, and the
# one of the entry that left is nowhere.
for entry in $(seq 10); do
  name="$(entry_name "$entry")"
  file="$scratch/run/hi.dat.$entry.kmr"
  if [ "$name" = Second ]; then
    for old in "$scratch/before"/*; do
      ! cmp -s "$file" "$old" || fail "entry $entry (Second) has the recording of $(basename "$old")"
    done
  else
    cmp -s "$file" "$scratch/before/$name" || fail "entry $entry ($name) lost its recording"
  fi
  ! cmp -s "$file" "$scratch/before/$last" || fail "entry $entry has the recording of $last"
done

table="$(cat "$scratch/run/hi.dat")"
for entry in "$first" "$second"; do
  (cd "$scratch/run" && "$BINARY" --replay-entry "$entry" --headless) >"$scratch/entry.log" 2>&1 ||
    fail "entry $entry does not replay: $(cat "$scratch/entry.log")"
  grep -Eq '^[0-9a-f]{16}$' "$scratch/entry.log" || fail "entry $entry: $(cat "$scratch/entry.log")"
done
[ "$(cat "$scratch/run/hi.dat")" = "$table" ] || fail "a replay changed the table"
echo "window_best_game: ok (entries $first and $second)"
