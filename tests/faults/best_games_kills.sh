#!/usr/bin/env bash
# SIGKILL at each system call of a game that heads the table, one run per
# call, from the first that names hi.dat to the exit; then a program starts.
# Every entry then has its own recording (the new one its game's or none),
# the entry that left has none anywhere, and no file of the move is left.
# Usage: best_games_kills.sh BEST_GAMES_GAME
set -euo pipefail
GAME="$(realpath "$1")"
# LeakSanitizer does not run under a tracer.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
readonly JOBS=4
readonly NAMES=(Ada Ben Cleo Dan Eve Finn Gail Hal Iris Joe)

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# prepare DIR: the table of ten and a recording of each entry's own.
prepare() {
  mkdir "$1"
  local entry=1 name
  for name in "${NAMES[@]}"; do
    printf '%-20s1 00001\r\n' "$name" >>"$1/hi.dat"
    printf 'the recording of %s\n' "$name" >"$1/hi.dat.$entry.kmr"
    entry=$((entry + 1))
  done
}

# check DIR WHAT: each entry's recording its own, nothing of the move left.
check() {
  local dir="$1" what="$2" entry=1 name file
  while IFS= read -r line; do
    name="$(printf '%s' "${line:0:20}" | sed 's/ *$//')"
    file="$dir/hi.dat.$entry.kmr"
    if [ "$name" = Killer ]; then
      [ ! -e "$file" ] || [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 8b4b4c4d ] ||
        fail "$what: entry $entry (Killer) has $(head -c 40 "$file")"
    else
      [ "$(cat "$file" 2>/dev/null)" = "the recording of $name" ] ||
        fail "$what: entry $entry ($name) has '$(head -c 40 "$file" 2>/dev/null)'"
    fi
    entry=$((entry + 1))
  done < <(tr -d '\r' <"$dir/hi.dat")
  ! grep -rqs '^the recording of Joe$' "$dir"/hi.dat.*.kmr || grep -q '^Joe ' "$dir/hi.dat" ||
    fail "$what: Joe left the table, his recording did not"
  local left
  left="$(find "$dir" -mindepth 1 -maxdepth 1 ! -name hi.dat ! -name 'hi.dat.[0-9].kmr' \
    ! -name hi.dat.10.kmr ! -name hi.dat.moves ! -name .hi.dat.new -printf '%f ')"
  [ -z "$left" ] || fail "$what: left behind: $left"
}

prepare "$scratch/whole"
(cd "$scratch/whole" && strace -qq -o "$scratch/trace" "$GAME" play Killer) ||
  fail "the game without a kill ended with status $?"
check "$scratch/whole" "without a kill"
[ -f "$scratch/whole/hi.dat.1.kmr" ] || fail "without a kill the new entry has no recording"

# kill_at NAME NUMBER: the game killed at the NUMBERth call of NAME, then a start.
kill_at() {
  local name="$1" number="$2" status=0 dir="$scratch/$1-$2"
  prepare "$dir"
  (cd "$dir" && strace -qq -o /dev/null -e trace="$name" -e inject="$name:signal=KILL:when=$number" \
    "$GAME" play Killer) 2>/dev/null || status=$?
  [ "$status" -eq 137 ] || fail "$name #$number: status $status, not killed"
  (cd "$dir" && "$GAME" start) || fail "the start after a kill at $name #$number failed"
  check "$dir" "killed at $name #$number"
  rm -rf "$dir"
}

mapfile -t calls < <(awk -F'(' '/^[a-z_0-9]+\(/ {
    count[$1]++
    if (!started && index($0, "\"hi.dat\"")) started = 1
    if (started) print $1, count[$1]
  }' "$scratch/trace")
[ "${#calls[@]}" -gt 20 ] || fail "only ${#calls[@]} calls traced"
for call in "${calls[@]}"; do
  read -r name number <<<"$call"
  kill_at "$name" "$number" &
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || exit 1; done
done
while [ -n "$(jobs -rp)" ]; do wait -n || exit 1; done
echo "best_games_kills: ${#calls[@]} kills, each left every entry its own recording"
