#!/usr/bin/env bash
# The window under a real window manager (openbox, which frames the window
# with a title bar): a saved place comes back exactly, start after start; a
# scale too large for the screen is brought down to one that fits, frame and
# all; neither that size nor one made for the other shape of picture is
# saved; square pixels resize a window saved for 4:3. Without a sound card
# the terminal gets one line.
source "$(dirname "$0")/window_common.bash"

conf="$scratch/config/kelmoran/kelmoran.conf"
mkdir -p "$(dirname "$conf")"
wm_pid=""
exact=("${game_options[@]}")
trap '[ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true; cleanup' EXIT

# X,Y WIDTHxHEIGHT of the inside of the window, on the screen.
inside() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x "," y " " w "x" h }'
}
# The title bar and borders: LEFT RIGHT TOP BOTTOM.
frame() {
  xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'
}
quit() {
  xdotool key Escape
  wait_for_end 20
  [ "$game_status" -eq 0 ] || fail "exit status $game_status"
}
saved_size() { awk '/^width =/ { w = $3 } /^height =/ { h = $3 } END { print w "x" h }' "$conf"; }

start_xvfb
openbox >"$scratch/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

printf '[window]\nwidth = 640\nheight = 480\n' >"$conf"
start_game
[ "$(inside | cut -d' ' -f2)" = 640x480 ] || fail "window of $(inside), not the saved 640x480"
read -r left right top bottom < <(frame)
[ "$top" -gt 0 ] || fail "openbox drew no title bar: the test would show nothing"
xdotool windowmove --sync "$window" 200 150
sleep 0.5
was="$(inside)"
quit
for start in 1 2; do
  start_game
  sleep 0.5
  [ "$(inside)" = "$was" ] || fail "start $start: window at $(inside), not $was where it was left"
  quit
done

# --scale 16 is 5120x3840: the window opens at a scale whose window, title
# bar and borders included, fits the 1280x1024 screen, and the file keeps the
# player's size.
game_options=("${exact[@]}" --scale 16)
start_game
read -r place size < <(inside)
IFS=, read -r x y <<<"$place"
IFS=x read -r width height <<<"$size"
{ [ $((width * 3)) -eq $((height * 4)) ] && [ $((width % 320)) -eq 0 ]; } ||
  fail "--scale 16: a window of $size, not a whole scale of 320x240"
{ [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + width + right)) -le 1280 ] &&
  [ $((y + height + bottom)) -le 1024 ]; } || fail "--scale 16: window at $place $size off the screen"
quit
[ "$(saved_size)" = 640x480 ] || fail "--scale 16 saved its size: $(cat "$conf")"

[ ! -s "$scratch/game-err.log" ] || fail "unexpected: $(cat "$scratch/game-err.log")"

# Square pixels in a window saved at 4:3: the window takes the 16:10 picture's
# size, and the 4:3 size stays saved. This run has no sound card to find
# (ALSA's library would say so in eight lines): one line of the game's says
# that it plays silent.
game_options=("${exact[@]}" --square-pixels)
start_game SDL_AUDIODRIVER=alsa ALSA_CARD=nosuch
[ "$(inside | cut -d' ' -f2)" = 640x400 ] || fail "--square-pixels: window of $(inside)"
quit
[ "$(saved_size)" = 640x480 ] || fail "--square-pixels saved its size: $(cat "$conf")"
[ "$(cat "$scratch/game-err.log")" = "kelmoran: no sound device: playing silent" ] ||
  fail "without a sound card, standard error said: $(cat "$scratch/game-err.log")"
echo "window_placement: ok"
