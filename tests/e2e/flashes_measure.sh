#!/usr/bin/env bash
# The flashes of cleared groups against the photosensitivity rule (no more than
# three flashes a second), measured by tools/flashcheck in 19 s of the attract
# display presented at 60 pictures a second: the game's own flashes go beyond
# it; with --calm-flashes no pixel flashes more than three times in any second,
# and the game's screens (its dumps) are the same as without.
set -euo pipefail
BINARY="$(realpath "$1")"
SOURCE="$2"
CHECK="$(dirname "$BINARY")/flashcheck"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cp "$SOURCE/data/klmoran.bin" "$SOURCE/data/hi.dat" "$scratch/"
for i in $(seq -w 0 1139); do
  printf 'present 320 240 f%s.png\nwait 0.016667\n' "$i"
  [ "$i" = 0900 ] && echo "dump screen.bin"
done >"$scratch/script.txt"

# measure NAME [OPTION...]: the run's flashes in NAME.txt, its dump in NAME.bin.
measure() {
  local name="$1"
  shift
  (cd "$scratch" && "$BINARY" --headless --script script.txt "$@") || fail "$name: the run failed"
  mv "$scratch/screen.bin" "$scratch/$name.bin"
  "$CHECK" 60 "$scratch"/f*.png >"$scratch/$name.txt" || fail "$name: no measure"
  rm "$scratch"/f*.png
  echo "$name: $(tr '\n' ';' <"$scratch/$name.txt")"
}
most() { awk -v kind="$1" '$1 == kind { print $(NF - 3) }' "$scratch/$2.txt"; }

measure game
measure calm --calm-flashes
[ "$(most general game)" -gt 3 ] || fail "the game's own flashes measure $(most general game)"
[ "$(most general calm)" -le 3 ] || fail "calm flashes: $(most general calm) a second"
[ "$(most red calm)" -le 3 ] || fail "calm flashes: $(most red calm) red ones a second"
cmp -s "$scratch/game.bin" "$scratch/calm.bin" || fail "calm flashes changed the game's screen"
