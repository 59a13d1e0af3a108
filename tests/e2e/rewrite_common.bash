# Shared by the tests of the hi.dat rewrite under kills and races, and of a
# game sent to a hall: a scratch
# directory with the data files, a table that the first drop of a game beats,
# and a headless script that plays that game and types a name. Sourced.
set -euo pipefail
BINARY="$(realpath "$1")"
SOURCE="$2"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

run="$scratch/run"
mkdir "$run"
cp "$SOURCE/data/klmoran.bin" "$run/"
# Ten entries of 1 point: the first drop takes place 1.
for name in Ada Ben Cleo Dan Eve Finn Gail Hal Iris Joe; do
  printf '%-20s1 00001\r\n' "$name"
done >"$scratch/old.dat"
cp "$scratch/old.dat" "$run/hi.dat"

# qualifying_script NAME: start a game, drop the first piece, let Escape end
# the game, type NAME at the prompt; the script's end then ends the program.
qualifying_script() {
  printf 'key " "\nkey "4"\nkey " "\nwait 1\nkey esc\nwait 0.5\ntype "%s"\nkey enter\nwait 1\n' "$1"
}
# A run that only starts the program, which reads the table, and ends it.
printf 'wait 0.1\n' >"$scratch/start.txt"

# The new files that rewrites leave until their rename.
leftovers() {
  find "$run" -maxdepth 1 -name '.hi.dat.*' -printf '%f\n'
}
