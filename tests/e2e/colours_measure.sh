#!/usr/bin/env bash
# The colour settings meet their measured goals in the picture as presented:
# a well of all fifteen block colours, presented by the program's own code at
# several sizes, measured by tools/colourcheck. Each palette, under the
# simulation of its vision: the colours of levels 1 ... 5 at least 20 apart
# (CIEDE2000), all fifteen at least 10, and in normal vision at least 15. The
# marks: any two colours differ in the lightness pattern of at least an eighth
# of the cell. The game's own colours measure as the figures that asked for
# the palettes, which checks the measure itself.
set -euo pipefail
BINARY="$(realpath "$1")"
CELLS="$(dirname "$BINARY")/tests/colour_cells"
CHECK="$(dirname "$BINARY")/colourcheck"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# measure SETTING WIDTH HEIGHT: the tool's lines for the well in SETTING.
measure() {
  "$CELLS" "$1" "$2" "$3" "$scratch/cells.png" || fail "$1 $2x$3: no picture"
  "$CHECK" "$scratch/cells.png" >"$scratch/measure.txt" || fail "$1 $2x$3: no measure"
}

# figure VISION WHICH: the least distance the tool gave (WHICH levels or all).
figure() {
  awk -v vision="$1" -v which="$2" '$1 == vision && $2 == which { print $3 }' "$scratch/measure.txt"
}

# at_least WHAT VALUE GOAL
at_least() {
  awk -v v="$2" -v goal="$3" 'BEGIN { exit !(v + 0 >= goal + 0) }' ||
    fail "$1 is $2, below $3"
  echo "$1: $2 (goal $3)"
}

# The game's own colours, as measured when the palettes were asked for.
measure normal 960 720
for expected in "normal levels 18.0" "normal all 18.0" "protan levels 9.2" "protan all 3.8" \
  "deutan levels 8.4" "deutan all 6.7" "tritan levels 6.5" "tritan all 6.5"; do
  read -r vision which value <<<"$expected"
  [ "$(figure "$vision" "$which")" = "$value" ] ||
    fail "normal colours, $vision $which: $(figure "$vision" "$which"), not $value"
done
echo "normal colours measure as expected"

for size in "320 240" "960 720" "1000 750"; do
  read -r width height <<<"$size"
  for palette in protan deutan tritan all; do
    measure "$palette" "$width" "$height"
    visions="$palette"
    [ "$palette" = all ] && visions="protan deutan tritan"
    for vision in $visions; do
      at_least "$palette at ${width}x$height, $vision levels 1-5" "$(figure "$vision" levels)" 20
      at_least "$palette at ${width}x$height, $vision all" "$(figure "$vision" all)" 10
    done
    at_least "$palette at ${width}x$height, normal vision" "$(figure normal all)" 15
  done
done

for size in "320 240" "640 480" "960 720" "1280 960" "1600 1200" "1000 750"; do
  read -r width height <<<"$size"
  for setting in patterns protan+patterns deutan+patterns tritan+patterns all+patterns; do
    measure "$setting" "$width" "$height"
    at_least "$setting at ${width}x$height, pattern" \
      "$(awk '$1 == "pattern" { print $2 }' "$scratch/measure.txt")" 0.125
  done
done
