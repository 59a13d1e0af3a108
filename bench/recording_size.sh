#!/usr/bin/env bash
# The size of a recording of the attract display: the real program in a window
# on a private Xvfb display, recorded for SECONDS (default 3600), then ended by
# SIGTERM. Prints the file's size, the part that is not the data files, and
# whether it replays headless. Usage: bench/recording_size.sh BINARY [SECONDS]
set -euo pipefail
BINARY="$(realpath "$1")"
SECONDS_TO_RECORD="${2:-3600}"
SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
xvfb_pid=""
trap 'if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
mkdir "$work/run"
cp "$SOURCE/data/klmoran.bin" "$SOURCE/data/hi.dat" "$work/run/"
(cd "$work/run" && DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy \
  timeout -s TERM "$SECONDS_TO_RECORD" "$BINARY" --record "$work/attract.kmr") || true
size="$(stat -c %s "$work/attract.kmr")"
files="$(($(stat -c %s "$SOURCE/data/klmoran.bin") + 2 * $(stat -c %s "$SOURCE/data/hi.dat")))"
echo "recorded $SECONDS_TO_RECORD s: $size bytes, $((size - files)) bytes besides the data files"
(cd "$work" && "$BINARY" --replay "$work/attract.kmr" --headless >/dev/null) && echo "replays: yes"
