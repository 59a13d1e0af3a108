#!/usr/bin/env bash
# The host's keys with real key events, on the report of a run-time error, a
# picture that is the same in every run: Pause halts the program until the next
# key, which goes no further; losing the focus pauses until it comes back; the
# screenshot key writes the screen as shown and the frame, both the same picture
# as a headless shot of that report; the sound keys say what they did.
source "$(dirname "$0")/window_common.bash"

export HOME="$scratch/home"
unset XDG_CONFIG_HOME
mkdir -p "$HOME"

title() { xdotool getwindowname "$window"; }
# Waits for a title that matches the pattern $1.
expect_title() {
  for _ in $(seq 50); do
    # shellcheck disable=SC2053 # $1 is a pattern
    [[ "$(title)" == $1 ]] && return 0
    sleep 0.1
  done
  fail "the title is '$(title)', not '$1'"
}
expect_running() {
  sleep 0.5
  kill -0 "$program" 2>/dev/null || fail "$1"
}

start_xvfb
start_error_prompt
sleep 0.7 # the prompt's own pause before it takes a key

xdotool key Pause
expect_title "Kelmoran - paused"
xdotool key a
expect_title "Kelmoran"
expect_running "the key that ended the pause reached the program"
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

xdotool key Print
expect_title "Kelmoran - screenshot kelmoran-* in $HOME/Pictures/Kelmoran"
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
