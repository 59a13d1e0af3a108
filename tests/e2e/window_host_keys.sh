#!/usr/bin/env bash
# The host's keys with real key events, on the report of a run-time error, a
# picture that is the same in every run: Pause halts the program until the next
# key, which goes no further, and shows the picture dimmed with a word over it;
# losing the focus pauses until it comes back; the screenshot key, pressed while
# paused, writes the screen as shown and the frame, both the same picture as a
# headless shot of that report; the sound keys say what they did.
source "$(dirname "$0")/window_common.bash"

export HOME="$scratch/home"
unset XDG_CONFIG_HOME
mkdir -p "$HOME"

expect_running() {
  sleep 0.5
  kill -0 "$program" 2>/dev/null || fail "$1"
}

start_xvfb
start_error_prompt
sleep 0.7 # the prompt's own pause before it takes a key

capture() { import -window "$window" "$scratch/$1.png" || fail "cannot capture the window"; }
mean() { convert "$scratch/$1.png" -format '%[fx:mean]' info:; }
white() { convert "$scratch/$1.png" -fx 'r>0.99&&g>0.99&&b>0.99' -format '%[fx:mean]' info:; }

capture before
xdotool key Pause
expect_title "Kelmoran - paused"
# The cue: the picture dimmed, the word in white (the report has no pure white
# once dimmed); the screenshot of the paused game is of the frame without it.
sleep 0.3
capture paused
awk -v p="$(mean paused)" -v b="$(mean before)" 'BEGIN { exit !(p < 0.6 * b) }' ||
  fail "paused, the picture is not dimmed: $(mean paused) against $(mean before)"
awk -v w="$(white paused)" 'BEGIN { exit !(w > 0.001) }' || fail "paused, no word in white"
xdotool key Print
expect_title "Kelmoran - screenshot kelmoran-* in $HOME/Pictures/Kelmoran"
xdotool key a
expect_title "Kelmoran"
expect_running "the key that ended the pause reached the program"
capture after
[ "$(compare -metric AE "$scratch/before.png" "$scratch/after.png" null: 2>&1 || true)" = 0 ] ||
  fail "after the pause the picture is not the one before it"
xdotool key Pause
expect_title "Kelmoran - paused"
xdotool key Pause
expect_title "Kelmoran"
expect_running "the second Pause reached the program"

# The focus to the root window and back.
xdotool windowfocus "$(xdotool search --maxdepth 0 --name '')"
expect_title "Kelmoran - paused"
xdotool windowfocus --sync "$window"
expect_title "Kelmoran"

expect_running "Print Screen reached the program"
shopt -s nullglob
shown=("$HOME"/Pictures/Kelmoran/kelmoran-????-??-??-??????.png)
frame=("$HOME"/Pictures/Kelmoran/kelmoran-????-??-??-??????-320x200.png)
if [ "${#shown[@]}" -ne 1 ] || [ "${#frame[@]}" -ne 1 ]; then
  fail "screenshots: $(ls -R "$HOME/Pictures")"
fi
[ "$(identify -format '%w %h' "${shown[0]}")" = "1600 1200" ] || fail "shown: wrong size"
[ "$(identify -format '%w %h %x %y' "${frame[0]}")" = "320 200 6 5" ] ||
  fail "frame: $(identify -format '%w %h %x %y' "${frame[0]}")"

xdotool key alt+m
expect_title "Kelmoran - sound off"
xdotool key alt+minus
expect_title "Kelmoran - volume 30"
xdotool key alt+equal
expect_title "Kelmoran - volume 40"
expect_running "a sound key reached the program"

xdotool key space
wait_for_end 10
[ "$game_status" -eq 1 ] || fail "exit status $game_status, not the 1 of a run-time error"

shoot_error_report_headless
[ "$(differ "${frame[0]}")" = "0" ] || fail "the frame differs in $(differ "${frame[0]}") pixels"
convert "${shown[0]}" -sample '320x200!' "$scratch/shown-sampled.png"
[ "$(differ "$scratch/shown-sampled.png")" = "0" ] ||
  fail "the shown picture differs in $(differ "$scratch/shown-sampled.png") pixels"
echo "window_host_keys: ok"
