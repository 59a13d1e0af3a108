#!/usr/bin/env bash
# A colour setting in the window, from the settings file: the attract display
# in the deutan palette with marks, paused so that the picture holds still, is exactly the
# presentation of the frame that the screenshot key wrote, in that setting
# and with the cue of the pause; the frame shot keeps the game's colours (it
# maps back onto the default palette), the screenshot as shown has the
# setting's, and the window differs from the game's own colours only in the
# well.
source "$(dirname "$0")/window_common.bash"
EXPECTED="$(dirname "$BINARY")/tests/expected_picture"

export HOME="$scratch/home"
mkdir -p "$HOME" "$scratch/config/kelmoran"
printf '[window]\ncolours = deutan+patterns\n' >"$scratch/config/kelmoran/kelmoran.conf"


start_xvfb
start_game
xdotool windowmove --sync "$window" 0 0
sleep 2 # the attract display fills the well
xdotool key Pause
expect_title "Kelmoran - paused"
sleep 0.5
import -window "$window" "$scratch/window.png" || fail "cannot capture the window"
xdotool key Print
expect_title "Kelmoran - screenshot kelmoran-* in $HOME/Pictures/Kelmoran"
shopt -s nullglob
shown=("$HOME"/Pictures/Kelmoran/kelmoran-????-??-??-??????.png)
frame=("$HOME"/Pictures/Kelmoran/kelmoran-????-??-??-??????-320x200.png)
if [ "${#shown[@]}" -ne 1 ] || [ "${#frame[@]}" -ne 1 ]; then
  fail "screenshots: $(ls -R "$HOME")"
fi

size="$(identify -format '%wx%h' "$scratch/window.png")"
[ "$size" = 960x720 ] || fail "the window is $size"
same() {
  local differ
  differ="$(compare -metric AE "$1" "$2" null: 2>&1)" || true
  [ "$differ" = 0 ] || fail "$3: $differ pixels differ"
  echo "$3: the same"
}
"$EXPECTED" "${frame[0]}" 960 720 "$scratch/expected.ppm" deutan+patterns paused ||
  fail "the frame shot is not in the game's own colours"
same "$scratch/window.png" "$scratch/expected.ppm" "window, deutan with marks, paused"
"$EXPECTED" "${frame[0]}" 1600 1200 "$scratch/shown.ppm" deutan+patterns ||
  fail "no expected screenshot"
same "${shown[0]}" "$scratch/shown.ppm" "screenshot as shown"

# Against the game's own colours: the well changes, nothing beside it.
"$EXPECTED" "${frame[0]}" 960 720 "$scratch/normal.ppm" normal paused
inside="$(compare -metric AE "$scratch/window.png" "$scratch/normal.ppm" null: 2>&1)" || true
convert "$scratch/window.png" -crop 696x720+264+0 +repage "$scratch/right.png"
convert "$scratch/normal.ppm" -crop 696x720+264+0 +repage "$scratch/normal-right.png"
same "$scratch/right.png" "$scratch/normal-right.png" "right of the well, against normal colours"
[ "$inside" -gt 1000 ] || fail "the well looks as in the normal colours ($inside pixels differ)"
echo "the well differs from the normal colours in $inside pixels"
xdotool key a
expect_title "Kelmoran"
