#!/usr/bin/env bash
# With no display to reach, the window program says so and ends with status 1
# instead of playing on where nobody sees it; SDL's own fallback, a driver
# without a picture, is taken only when SDL_VIDEODRIVER asks for it.
set -euo pipefail
BINARY="$(realpath "$1")"
SOURCE="$2"

# A console that the program could take over (KMSDRM) is a display too.
if compgen -G '/dev/dri/card*' >/dev/null; then
  echo "no_display: skipped, this machine has a DRM console"
  exit 77
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cp "$SOURCE/data/klmoran.bin" "$SOURCE/data/hi.dat" "$scratch/"

unused=900
while [ -e "/tmp/.X11-unix/X$unused" ] || [ -e "/tmp/.X$unused-lock" ]; do
  unused=$((unused + 1))
done

# run SECONDS NAME ENV...: the program in a plain environment plus ENV, ended
# after SECONDS (status 124), with the libraries that KELMORAN_TEST_PRELOAD
# names preloaded (see scripts/test.sh); sets status.
run() {
  local seconds="$1" name="$2"
  shift 2
  status=0
  (cd "$scratch" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$scratch/config" \
    LD_PRELOAD="${KELMORAN_TEST_PRELOAD:-}" "$@" timeout "$seconds" "$BINARY") \
    >"$scratch/$name.out" 2>"$scratch/$name.err" || status=$?
}

expected="kelmoran: cannot start SDL video: no display to show the window on"
for case in "no DISPLAY:" "DISPLAY of no server:DISPLAY=:$unused"; do
  name="${case%%:*}"
  setting="${case#*:}"
  run 20 "${name// /_}" ${setting:+"$setting"}
  [ "$status" -eq 1 ] || fail "$name: status $status, not 1"
  [ "$(grep -v '^error: XDG_RUNTIME_DIR' "$scratch/${name// /_}.err")" = "$expected" ] ||
    fail "$name said: $(cat "$scratch/${name// /_}.err")"
  [ ! -s "$scratch/${name// /_}.out" ] || fail "$name wrote: $(cat "$scratch/${name// /_}.out")"
done

# Asked for by name, the driver without a picture still runs the game.
run 2 asked SDL_VIDEODRIVER=offscreen
[ "$status" -eq 124 ] || fail "SDL_VIDEODRIVER=offscreen: status $status, not still running"
echo "no_display: ok"
