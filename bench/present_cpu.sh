#!/usr/bin/env bash
# What the window costs, state by state, on each presentation path, windowed
# and fullscreen, on a private Xvfb display (no graphics card: the gpu path is
# Mesa's llvmpipe):
#   bench/present_cpu.sh BUILD_DIR [SECONDS [RUNS [PATH...]]]
# PATH is surface or gpu (default both); MODES="window fullscreen" and
# STATES="attract game ..." in the environment narrow the table. Each state
# is started afresh RUNS times (default 3), settles 3 s and is measured over
# SECONDS (default 10): CPU seconds per wall second of the whole program (in
# clock ticks, with its threads that ended) and of its main thread alone (in
# nanoseconds; the rest is SDL's audio thread, which is closed while silent),
# context switches per second of its threads, presentations per second and the shortest
# interval between two, as min/median/max over the runs; peak resident
# memory and threads (the largest); and the time from exec to the first
# picture on screen. The load average of the machine is printed beside, as
# the figures move with it.
set -euo pipefail
BUILD="$(realpath "$1")"
MEASURED="${2:-10}"
RUNS="${3:-3}"
shift $(($# < 3 ? $# : 3))
PATHS=("$@")
[ "${#PATHS[@]}" -gt 0 ] || PATHS=(surface gpu)
read -r -a MODE_LIST <<<"${MODES:-window fullscreen}"
read -r -a STATE_LIST <<<"${STATES:-attract game key-waiting paused name-prompt error-prompt}"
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
# states are measured unpaused unless paused is the state.
mkdir -p "$XDG_CONFIG_HOME/kelmoran"
printf '[pause]\non_focus_loss = false\n' >"$XDG_CONFIG_HOME/kelmoran/kelmoran.conf"
# The terminal's input: a FIFO that this shell holds open, so that script(1)
# never reads its end and no process is left to feed it.
mkfifo "$scratch/input"
exec 4<>"$scratch/input"

# Starts the program in a fresh directory for the state: start STATE PATH MODE.
# Sets program (the program's own process) and window.
start() {
  local run="$scratch/$1-$2-$3"
  rm -rf "$run"
  mkdir -p "$run"
  cp "$SOURCE/data/klmoran.bin" "$run/"
  case "$1" in
    error-prompt) ;;
    name-prompt) for _ in $(seq 10); do printf 'Nobody              1 -0001\r\n'; done >"$run/hi.dat" ;;
    *) cp "$SOURCE/data/hi.dat" "$run/" ;;
  esac
  local extra=""
  [ "$3" = window ] || extra="--fullscreen"
  rm -f "$scratch/presents" "$scratch/exec"
  # script(1) gives a terminal, so that a run-time error waits at its prompt.
  (cd "$run" && exec script -qfec "date +%s%N >'$scratch/exec'; exec env \
    SDL_AUDIODRIVER=dummy LD_PRELOAD='$TRACE' KELMORAN_PRESENT_LOG='$scratch/presents' \
    '$BINARY' --renderer $2 $extra" /dev/null <&4 >/dev/null 2>&1) &
  runner=$!
  window="$(timeout 20 xdotool search --sync --onlyvisible --name '^Kelmoran' | head -n 1)"
  program="$(xdotool getwindowpid "$window")"
  timeout 10 xdotool windowfocus --sync "$window"
  case "$1" in
    game) xdotool key space ;;
    paused) xdotool key Pause ;;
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

# CPU ticks of the whole program, those of threads that ended included; the
# main thread's nanoseconds on the CPU (schedstat, finer than the ticks); and
# the context switches of each thread, one "TID COUNT" line each.
ticks() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }
main_ns() { awk '{ print $1 }' "/proc/$program/task/$program/schedstat"; }
switches() {
  for task in "/proc/$program"/task/*; do
    awk -v t="${task##*/}" '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print t, n + 0 }' \
      "$task/status" 2>/dev/null || true
  done
}

# Prints "min/median/max" of the numbers on standard input, with format $1.
spread() {
  sort -g | awk -v f="$1" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf f "/" f "/" f, v[1], m, v[NR] }'
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); $RUNS runs of ${MEASURED} s each"
printf '%-7s %-10s %-12s %-20s %-20s %-14s %-14s %-16s %7s %7s %s\n' path mode state "cpu s/s" \
  "main s/s" "switches/s" "presents/s" "shortest ms" "peak MB" threads "first picture ms"
for path in "${PATHS[@]}"; do
  for mode in "${MODE_LIST[@]}"; do
    for state in "${STATE_LIST[@]}"; do
      : >"$scratch/rows"
      peak=0 threads=0 first=""
      for _ in $(seq "$RUNS"); do
        start "$state" "$path" "$mode"
        sleep 3
        begin="$(date +%s%N)"
        before="$(ticks)"
        main_before="$(main_ns)"
        switches >"$scratch/switches-before"
        sleep "$MEASURED"
        after="$(ticks)"
        main_after="$(main_ns)"
        switches >"$scratch/switches-after"
        # Those of the threads that ran through the time, and of those that
        # began in it; a thread that ended took its count along.
        switched="$(awk 'NR == FNR { was[$1] = $2; next } { n += $2 - ($1 in was ? was[$1] : 0) }
          END { print n + 0 }' "$scratch/switches-before" "$scratch/switches-after")"
        end="$(date +%s%N)"
        run_peak="$(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$program/status")"
        run_threads="$(awk '/Threads/ { print $2 }' "/proc/$program/status")"
        stop
        peak="$(awk -v a="$peak" -v b="$run_peak" 'BEGIN { print (b > a ? b : a) }')"
        [ "$run_threads" -le "$threads" ] || threads="$run_threads"
        # The presentations within the measured time, and the first of all.
        awk -v b="$begin" -v e="$end" -v cpu="$((after - before))" -v main="$((main_after - main_before))" \
          -v sw="$switched" -v hz="$(getconf CLK_TCK)" '
          $1 >= b && $1 <= e { n++; if (last && (!short || $1 - last < short)) short = $1 - last; last = $1 }
          END { s = (e - b) / 1e9
                printf "%.4f %.4f %.0f %.1f %.1f\n", cpu / hz / s, main / 1e9 / s, sw / s, n / s, short / 1e6 }' \
          "$scratch/presents" >>"$scratch/rows"
        if [ -s "$scratch/presents" ]; then
          first="$first $((($(head -n 1 "$scratch/presents") - $(cat "$scratch/exec")) / 1000000))"
        fi
      done
      column() { awk -v c="$1" '{ print $c }' "$scratch/rows" | spread "$2"; }
      pictures="—"
      [ -z "$first" ] || pictures="$(tr ' ' '\n' <<<"$first" | sed '/^$/d' | spread %d)"
      printf '%-7s %-10s %-12s %-20s %-20s %-14s %-14s %-16s %7s %7s %s\n' "$path" "$mode" "$state" \
        "$(column 1 %.4f)" "$(column 2 %.4f)" "$(column 3 %d)" "$(column 4 %.1f)" "$(column 5 %.1f)" \
        "$peak" "$threads" "$pictures"
    done
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
