#!/usr/bin/env bash
# CPU use of the window program in the attract display and at the error
# prompt, on a private Xvfb display: bench/idle_cpu.sh BINARY [SECONDS]
# Under Xvfb the frames are drawn in software, so the attract figure is far
# above what a machine with a graphics card shows.
set -euo pipefail
BINARY="$(realpath "$1")"
SECONDS_MEASURED="${2:-5}"
SOURCE="$(cd "$(dirname "$0")/.." && pwd)"

scratch="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
pids+=($!)
while [ ! -s "$scratch/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$scratch/display")" SDL_AUDIODRIVER=dummy

measure() { # label pid
  local before after hz
  hz="$(getconf CLK_TCK)"
  sleep 3
  before="$(awk '{ print $14 + $15 }' "/proc/$2/stat")"
  sleep "$SECONDS_MEASURED"
  after="$(awk '{ print $14 + $15 }' "/proc/$2/stat")"
  echo "$1: $(((after - before) * 100 / (hz * SECONDS_MEASURED))) % of one core"
}

mkdir "$scratch/attract" "$scratch/prompt"
cp "$SOURCE/data/klmoran.bin" "$SOURCE/data/hi.dat" "$scratch/attract/"
cp "$SOURCE/data/klmoran.bin" "$scratch/prompt/"
for renderer in opengl software; do
  (cd "$scratch/attract" && exec env SDL_RENDER_DRIVER="$renderer" "$BINARY" >/dev/null) &
  pids+=($!)
  measure "attract display ($renderer renderer)" "$!"
  kill "$!"
done
(cd "$scratch/prompt" && exec script -qfec "exec '$BINARY'" /dev/null >/dev/null </dev/null) &
pids+=($!)
sleep 1
measure "error prompt" "$(pgrep -P "$!" -x kelmoran)"
