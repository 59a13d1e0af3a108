#!/usr/bin/env bash
# Mute and pause with real key events in the attract display, whose boards play
# their tunes most of the time, with SDL's disk audio driver: what the speaker
# wrote while muted or paused is silence, and the sound comes back after.
source "$(dirname "$0")/window_common.bash"

audio="$scratch/audio.raw"
# The samples written so far.
written() { echo $(($(stat -c %s "$audio") / 4)); }
# The largest magnitude of the samples from $1 to $2.
peak() {
  sox -t raw -e floating-point -b 32 -r 48000 -c 1 "$audio" -n trim "$1s" "=$2s" stat 2>&1 |
    awk '/Maximum amplitude/ { print $3 }'
}
loud() { awk -v p="$1" 'BEGIN { exit !(p > 0.02) }'; }
# Waits up to 20 s for a tune after sample $1.
wait_for_sound() {
  for _ in $(seq 100); do
    sleep 0.2
    loud "$(peak "$1" "$(written)")" && return 0
  done
  fail "no sound after sample $1"
}
# Sets from and to around a stretch of 1.5 s that starts 0.3 s after the key.
quiet_stretch() {
  sleep 0.3
  from="$(written)"
  sleep 1.5
  to="$(written)"
}

start_xvfb
start_game SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio"
wait_for_sound 0

xdotool key alt+m
quiet_stretch
[ "$(peak "$from" "$to")" = "0.000000" ] || fail "muted, yet the peak was $(peak "$from" "$to")"
xdotool key alt+m
wait_for_sound "$to"

xdotool key Pause
quiet_stretch
[ "$(peak "$from" "$to")" = "0.000000" ] || fail "paused, yet the peak was $(peak "$from" "$to")"
xdotool key a
wait_for_sound "$to"

xdotool key Escape
wait_for_end 10
[ "$game_status" -eq 0 ] || fail "exit status $game_status"
echo "window_sound_keys: ok"
