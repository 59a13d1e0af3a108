#!/usr/bin/env bash
# What the window costs, state by state, on each presentation path, on a
# private Xvfb display (no graphics card: the gpu path is Mesa's llvmpipe):
#   bench/present_cpu.sh BUILD_DIR [SECONDS] [PATH...]
# For each state and path: CPU seconds per wall second over SECONDS (default
# 10) after 3 s of settling, of the whole program and of its main thread alone
# (the rest is SDL's audio thread), presentations per second and the shortest
# interval between two, peak resident memory and threads; and once per path
# the time from exec to the first picture on screen.
set -euo pipefail
BUILD="$(realpath "$1")"
MEASURED="${2:-10}"
shift $(($# < 2 ? $# : 2))
PATHS=("$@")
[ "${#PATHS[@]}" -gt 0 ] || PATHS=(surface gpu)
BINARY="$BUILD/kelmoran"
TRACE="$BUILD/bench/libkelmoran_present_trace.so"
SOURCE="$(cd "$(dirname "$0")/.." && pwd)"

scratch="$(mktemp -d)"
xvfb=""
program=""
runner=""
keys=""
cleanup() {
  [ -z "$keys" ] || kill "$keys" 2>/dev/null || true
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  [ -z "$runner" ] || wait "$runner" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
while [ ! -s "$scratch/display" ]; do sleep 0.1; done
display="$(cat "$scratch/display")"
export DISPLAY=":$display"
# Settings of its own, so that the player's are neither read nor written.
export XDG_CONFIG_HOME="$scratch/config"
# Without a window manager the window can lose the focus as it is made; the
# states are measured unpaused.
mkdir -p "$XDG_CONFIG_HOME/kelmoran"
printf '[pause]\non_focus_loss = false\n' >"$XDG_CONFIG_HOME/kelmoran/kelmoran.conf"
hz="$(getconf CLK_TCK)"
# The terminal's input: a FIFO that this shell holds open, so that script(1)
# never reads its end and no process is left to feed it.
mkfifo "$scratch/input"
exec 4<>"$scratch/input"

# Starts the program in a fresh directory for the state: start STATE PATH.
# Sets program (the program's own process) and window.
start() {
  local run="$scratch/$1-$2"
  mkdir -p "$run"
  cp "$SOURCE/data/klmoran.bin" "$run/"
  case "$1" in
    error-prompt) ;;
    name-prompt) for _ in $(seq 10); do printf 'Nobody              1 -0001\r\n'; done >"$run/hi.dat" ;;
    *) cp "$SOURCE/data/hi.dat" "$run/" ;;
  esac
  rm -f "$scratch/presents" "$scratch/exec"
  # script(1) gives a terminal, so that a run-time error waits at its prompt.
  (cd "$run" && exec script -qfec "date +%s%N >'$scratch/exec'; exec env \
    SDL_AUDIODRIVER=dummy LD_PRELOAD='$TRACE' KELMORAN_PRESENT_LOG='$scratch/presents' \
    '$BINARY' --renderer $2" /dev/null <&4 >/dev/null 2>&1) &
  runner=$!
  window="$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelmoran$' | head -n 1)"
  program="$(xdotool getwindowpid "$window")"
  timeout 10 xdotool windowfocus --sync "$window"
  case "$1" in
    game) xdotool key space ;;
    name-prompt) xdotool key --delay 100 space Escape ;;
    key-waiting) (while :; do xdotool key x; sleep 0.5; done) & keys=$! ;;
  esac
}

# Ends the program: its presentations are written as it exits.
stop() {
  [ -z "$keys" ] || kill "$keys" 2>/dev/null || true
  keys=""
  kill "$program"
  for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  program=""
  # script(1) ends with the program; then the log is complete.
  wait "$runner" 2>/dev/null || true
  runner=""
}

printf '%-8s %-13s %9s %9s %10s %12s %8s %7s\n' path state "cpu s/s" "main s/s" "presents/s" \
  "shortest ms" "peak MB" threads
for path in "${PATHS[@]}"; do
  for state in attract game key-waiting name-prompt error-prompt; do
    start "$state" "$path"
    sleep 3
    begin="$(date +%s%N)"
    before="$(awk '{ print $14 + $15 }' "/proc/$program/stat")"
    main_before="$(awk '{ print $14 + $15 }' "/proc/$program/task/$program/stat")"
    sleep "$MEASURED"
    after="$(awk '{ print $14 + $15 }' "/proc/$program/stat")"
    main_after="$(awk '{ print $14 + $15 }' "/proc/$program/task/$program/stat")"
    end="$(date +%s%N)"
    peak="$(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$program/status")"
    threads="$(awk '/Threads/ { print $2 }' "/proc/$program/status")"
    stop
    awk -v b="$begin" -v e="$end" -v cpu="$((after - before))" -v main="$((main_after - main_before))" -v hz="$hz" -v s="$MEASURED" \
      -v path="$path" -v state="$state" -v peak="$peak" -v threads="$threads" '
      $1 >= b && $1 <= e { n++; if (last && (!short || $1 - last < short)) short = $1 - last; last = $1 }
      END { printf "%-8s %-13s %9.4f %9.4f %10.1f %12.1f %8s %7s\n", path, state, cpu / hz / s,
            main / hz / s, n * 1e9 / (e - b), short / 1e6, peak, threads }' "$scratch/presents"
    if [ "$state" = attract ]; then
      first="$(head -n 1 "$scratch/presents")"
      if [ -n "$first" ]; then
        echo "$path: exec to first picture $(((first - $(cat "$scratch/exec")) / 1000000)) ms" >&2
      else
        echo "$path: no picture was presented" >&2
      fi
    fi
  done
done
