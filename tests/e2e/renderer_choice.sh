#!/usr/bin/env bash
# --renderer auto never draws through GL that the CPU rasterizes: on SDL's
# offscreen driver, whose window surface itself would be drawn through GL
# (EGL, llvmpipe without a graphics card), auto takes the window surface and
# --verbose says so; asked for by name, gpu keeps the GL renderer it gets.
set -euo pipefail
BINARY="$(realpath "$1")"
SOURCE="$2"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cp "$SOURCE/data/klmoran.bin" "$SOURCE/data/hi.dat" "$scratch/"

# When auto gives up the renderer, SDL unloads the EGL libraries of the
# offscreen driver at once; what they kept then shows under the sanitizers as
# leaks in an unknown module, which no suppression can name. The program's
# own leaks are looked for in every other window test.
offscreen=(SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$scratch/config"
  LD_PRELOAD="${KELMORAN_TEST_PRELOAD:-}" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0")
# said PATH: what the program says on standard error in its first second
# with --verbose --renderer PATH (ended by timeout, status 124).
said() {
  local status=0
  (cd "$scratch" && exec env -u DISPLAY -u WAYLAND_DISPLAY "${offscreen[@]}" \
    timeout 1 "$BINARY" --verbose --renderer "$1") \
    2>"$scratch/$1.err" >/dev/null || status=$?
  [ "$status" -eq 124 ] || fail "--renderer $1: status $status: $(cat "$scratch/$1.err")"
  grep '^kelmoran: ' "$scratch/$1.err" || true
}

gpu="$(said gpu)"
auto="$(said auto)"
case "$gpu" in
  *"the picture through SDL's renderer opengl"*" on "*) ;;
  *"the picture through SDL's renderer"*)
    echo "renderer_choice: skipped, SDL's offscreen driver has no GL here"
    exit 77
    ;;
  *) fail "gpu said: $gpu" ;;
esac
rasterizer="${gpu##* on }"
if grep -Eqi 'llvmpipe|softpipe|swrast|software rasterizer' <<<"$rasterizer"; then
  [ "$auto" = "kelmoran: SDL's renderer ${gpu#*through SDL\'s renderer } rasterizes on the CPU; trying the window surface
kelmoran: video driver offscreen, the picture through the window surface" ] ||
    fail "auto, with $rasterizer, said: $auto"
else
  [ "$auto" = "$gpu" ] || fail "auto, with $rasterizer, said: $auto"
fi
# Without --verbose nothing of it is said.
(cd "$scratch" && exec env -u DISPLAY -u WAYLAND_DISPLAY "${offscreen[@]}" timeout 1 "$BINARY") \
  2>"$scratch/quiet.err" >/dev/null || true
! grep -q 'the picture through' "$scratch/quiet.err" || fail "unasked: $(cat "$scratch/quiet.err")"
echo "renderer_choice: ok"
