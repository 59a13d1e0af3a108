#!/usr/bin/env bash
# Two programs that finish qualifying games at the same moment, many times
# over: hi.dat is always one whole table (the old one, the one either program
# wrote alone, or the one of both in turn), a program that loses the race for
# the lock says so with "Permission denied", and no new file is left behind.
source "$(dirname "$0")/rewrite_common.bash"

qualifying_script Alpha >"$scratch/alpha.txt"
qualifying_script Bravo >"$scratch/bravo.txt"
# The tables that come out when the two run one after the other, or when one
# of them has the file to itself.
play_alone() { # NAME
  (cd "$run" && "$BINARY" --headless --script "$scratch/$1.txt" >/dev/null) ||
    fail "$1 alone ended with status $?"
}
for first in alpha bravo; do
  second="$( [ "$first" = alpha ] && echo bravo || echo alpha)"
  cp "$scratch/old.dat" "$run/hi.dat"
  play_alone "$first"
  cp "$run/hi.dat" "$scratch/$first.dat"
  play_alone "$second"
  cp "$run/hi.dat" "$scratch/$first-$second.dat"
done
cmp -s "$scratch/alpha.dat" "$scratch/bravo.dat" && fail "both wrote the same table"

refused=0
declare -A seen=([old]=0 [alpha]=0 [bravo]=0 [alpha-bravo]=0 [bravo-alpha]=0)
for round in $(seq 40); do
  cp "$scratch/old.dat" "$run/hi.dat"
  for name in alpha bravo; do
    (cd "$run" && exec "$BINARY" --headless --script "$scratch/$name.txt" \
      >"$scratch/$name.out") &
  done
  wait
  for name in alpha bravo; do
    out="$(tr -d '\r' <"$scratch/$name.out")"
    case "$out" in
      "") ;;
      *"Permission denied in module KELMORAN"*) refused=$((refused + 1)) ;;
      *) fail "round $round: $name said: $out" ;;
    esac
  done
  whole=""
  for table in old alpha bravo alpha-bravo bravo-alpha; do
    if cmp -s "$run/hi.dat" "$scratch/$table.dat"; then whole="$table"; fi
  done
  [ -n "$whole" ] || fail "round $round: hi.dat is no whole table: $(cat -A "$run/hi.dat")"
  seen[$whole]=$((seen[$whole] + 1))
  [ -z "$(leftovers)" ] || fail "round $round: $(leftovers) is left"
done
echo "lost the race for the lock: $refused programs"
for table in "${!seen[@]}"; do printf '%s: %d rounds\n' "$table" "${seen[$table]}"; done
