#!/usr/bin/env bash
# long_run.sh BINARY SOURCE rss|valgrind: the attract cycle with a game a
# minute in it, each ended by Escape and its name typed into the table, on a
# headless script.
#   rss       two hours of virtual time: the resident memory of the heap and
#             the stacks (RssAnon; the program's own pages come and go) in
#             the last quarter of the run is no more than in the first
#   valgrind  three minutes under valgrind's memcheck: no error and no leak
set -euo pipefail
BINARY="$(realpath "$1")"
SOURCE="$2"
MODE="$3"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cp "$SOURCE/data/klmoran.bin" "$scratch/"
# Ten entries of 1 point, so that every game's name goes into the table.
for name in Ada Ben Cleo Dan Eve Finn Gail Hal Iris Joe; do
  printf '%-20s1 00001\r\n' "$name"
done >"$scratch/hi.dat"

# minutes_of_play N: N minutes, each 50 s of attract cycle, then a game of four
# pieces moved and dropped, Escape, and the name. Four pieces never fill the
# well, so Escape always ends a game, never the program.
minutes_of_play() {
  local minute piece
  for minute in $(seq "$1"); do
    printf 'wait 50\nkey " "\n'
    for piece in 4 6 5 4; do
      printf 'key "%s"\nkey "%s"\nkey " "\nwait 1\n' "$piece" "$(((minute + piece) % 3 + 4))"
    done
    printf 'key esc\nwait 2\ntype "Endure%d"\nkey enter\nwait 2\n' "$minute"
  done
  # Proof that the script ran to its end.
  printf 'dump end.bin\n'
}

case "$MODE" in
  rss)
    minutes_of_play 120 >"$scratch/script.txt"
    (cd "$scratch" && exec "$BINARY" --headless --script script.txt >/dev/null) &
    program=$!
    samples=()
    while rss="$(awk '/^RssAnon:/ { print $2 }' "/proc/$program/status" 2>/dev/null)" &&
      [ -n "$rss" ]; do
      samples+=("$rss")
      sleep 0.01
    done
    wait "$program" || fail "the program ended with status $?"
    [ -f "$scratch/end.bin" ] || fail "the script did not run to its end"
    grep -q '^Endure' "$scratch/hi.dat" || fail "no game went into the table"
    count="${#samples[@]}"
    [ "$count" -ge 40 ] || fail "only $count samples of the resident memory"
    quarter=$((count / 4))
    first=0 last=0
    for ((i = 0; i < quarter; i++)); do
      ((samples[i] > first)) && first="${samples[i]}"
      ((samples[count - 1 - i] > last)) && last="${samples[count - 1 - i]}"
    done
    echo "resident memory over $count samples: first quarter up to $first kB," \
      "last quarter up to $last kB"
    [ "$last" -le "$first" ] || fail "the resident memory grew from $first kB to $last kB"
    ;;
  valgrind)
    minutes_of_play 3 >"$scratch/script.txt"
    status=0
    (cd "$scratch" && exec valgrind --tool=memcheck --leak-check=full --show-leak-kinds=all \
      --errors-for-leak-kinds=all --error-exitcode=99 --log-file="$scratch/valgrind.log" \
      "$BINARY" --headless --script script.txt >/dev/null) || status=$?
    [ "$status" -eq 0 ] || fail "status $status under valgrind: $(cat "$scratch/valgrind.log")"
    [ -f "$scratch/end.bin" ] || fail "the script did not run to its end"
    grep -q 'ERROR SUMMARY: 0 errors' "$scratch/valgrind.log" ||
      fail "valgrind found errors: $(cat "$scratch/valgrind.log")"
    grep -q 'All heap blocks were freed' "$scratch/valgrind.log" ||
      fail "valgrind found blocks not freed: $(cat "$scratch/valgrind.log")"
    grep 'total heap usage' "$scratch/valgrind.log"
    ;;
  *) fail "unknown mode $MODE" ;;
esac
