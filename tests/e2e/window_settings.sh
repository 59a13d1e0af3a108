#!/usr/bin/env bash
# The settings file in a window run on Xvfb: the window opens where the file
# says, a place on no display is not taken, and at the end the file holds
# where the window was, with the other lines kept; a garbled file is one line
# on standard error and the game plays on; a window never opens larger than
# the screen; the comma key bound by its quoted name; a binding that would
# take a key's own job is refused.
source "$(dirname "$0")/window_common.bash"

conf="$scratch/config/kelmoran/kelmoran.conf"
mkdir -p "$(dirname "$conf")"
geometry() { # prints X,Y WIDTHxHEIGHT of the window
  xdotool getwindowgeometry "$window" |
    awk '/Position/ { split($2, p, ","); pos = p[1] "," p[2] } /Geometry/ { print pos, $2 }'
}
quit() {
  xdotool key Escape
  wait_for_end 20
  [ "$game_status" -eq 0 ] || fail "exit status $game_status"
}

start_xvfb
printf '[window]\nx = 100\ny = 60\nwidth = 640\nheight = 480\n[sound]\nvolume = 30\n' >"$conf"
start_game
got="$(geometry)"
[ "$got" = "100,60 640x480" ] || fail "window at $got, not where the settings say"
# Q is no key of the game: the attract display goes on.
xdotool key q
sleep 0.5
kill -0 "$game_pid" 2>/dev/null || fail "Q ended the program without a binding"
xdotool key alt+m
xdotool windowsize --sync "$window" 800 600
xdotool windowmove --sync "$window" 200 120
sleep 0.5
quit
grep -qx 'x = 200' "$conf" && grep -qx 'y = 120' "$conf" || fail "position not saved: $(cat "$conf")"
grep -qx 'width = 800' "$conf" && grep -qx 'height = 600' "$conf" || fail "size not saved"
# A setting at its default gains no line of its own.
! grep -q 'fullscreen' "$conf" || fail "fullscreen saved though it did not change: $(cat "$conf")"
grep -qx 'volume = 30' "$conf" || fail "volume not kept"
grep -qx 'mute = true' "$conf" || fail "the mute key's choice not saved"
[ ! -s "$scratch/game-err.log" ] || fail "unexpected: $(cat "$scratch/game-err.log")"

# A place on no display (a monitor that has gone) gives a centred window of
# the saved size.
printf '[window]\nx = 50000\ny = 40000\nwidth = 640\nheight = 480\n' >"$conf"
start_game
got="$(geometry)"
[ "$got" = "320,272 640x480" ] || fail "window at $got, not centred on the 1280x1024 screen"
quit

# A garbled file: one line says what was ignored, the game plays on, and at
# the end the file says where the window was, its other lines as they were.
printf '\x01\x02garbage\n[window]\nwidth = 640\nheight = 480\n' >"$conf"
start_game
got="$(geometry)"
[ "$got" = "320,272 640x480" ] || fail "garbled file: window at $got"
quit
[ "$(cat "$scratch/game-err.log")" = "kelmoran: $conf: line 1 ignored, not a setting" ] ||
  fail "garbled file said: $(cat "$scratch/game-err.log")"
[ "$(head -n 1 "$conf")" = $'\x01\x02garbage' ] && grep -qx 'x = 320' "$conf" ||
  fail "not edited in place: $(cat "$conf")"

# A size larger than the screen: the window opens within it, and that size is
# what is saved.
printf '[window]\nwidth = 7680\nheight = 4320\n' >"$conf"
start_game
read -r width height < <(geometry | sed 's/.* //; s/x/ /')
[ "$width" -le 1280 ] && [ "$height" -le 1024 ] || fail "window of ${width}x$height on 1280x1024"
quit
grep -qx "width = $width" "$conf" && grep -qx "height = $height" "$conf" ||
  fail "the size the window had was not saved: $(cat "$conf")"

# A key binding: Q stands for Esc, which ends the attract display.
printf '[keys]\nesc = Q\n' >"$conf"
start_game
xdotool key q
wait_for_end 20
[ "$game_status" -eq 0 ] || fail "exit status $game_status after the bound key"
grep -qx 'esc = Q' "$conf" || fail "the binding was not kept: $(cat "$conf")"

# The comma key, which a list of keys names in quotes, stands for Esc too.
printf '[keys]\nesc = ","\n' >"$conf"
start_game
xdotool key comma
wait_for_end 20
[ "$game_status" -eq 0 ] || fail "exit status $game_status after the quoted comma key"
[ ! -s "$scratch/game-err.log" ] || fail "the quoted comma said: $(cat "$scratch/game-err.log")"

# A binding that would take Escape's own job is refused: Escape still ends the
# attract display, and the line says why.
printf '[keys]\n4 = Escape\n' >"$conf"
start_game
xdotool key Escape
wait_for_end 5
[ "$(cat "$scratch/game-err.log")" = "kelmoran: $conf: [keys] 4: key 'Escape' ignored, it is the game's esc key" ] ||
  fail "the refused binding said: $(cat "$scratch/game-err.log")"
echo "window_settings: ok"
