#!/usr/bin/env bash
# Installs what is missing, builds the browser version into build-web/site/ and
# serves it on http://127.0.0.1:8080/ until Ctrl-C (the next free port when
# that one is taken). With --port N, on port N or not at all; with --build,
# only builds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

usage() {
  echo "web.sh: $1" >&2
  echo "Usage: web.sh [--build | --port N]" >&2
  exit 2
}
build_only=false
port=8080
serve_options=(--next-free)
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build_only=true ;;
    --port | --port=*)
      if [ "$1" = --port ]; then
        [ $# -ge 2 ] || usage "--port needs a port number"
        port="$2"
        shift
      else
        port="${1#--port=}"
      fi
      { [[ "$port" =~ ^[0-9]{1,5}$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ]; } ||
        usage "--port needs a port number from 1 to 65535, not '$port'"
      serve_options=()
      ;;
    *) usage "unknown argument '$1'" ;;
  esac
  shift
done

WEB_BUILD="$REPO/build-web"
mapfile -t packages < <(control_packages nocheck pkg.kelmoran.web)
install_missing "${packages[@]}"
# Debian's emscripten finds its node modules there, whichever node runs it.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The font tool runs at build time, so it is a program of this machine, made
# again when its source or one of the headers of pc/ that it includes is newer.
mkfont_stale() {
  local source
  [ -x "$WEB_BUILD/mkfont" ] || return 0
  for source in "$REPO/tools/mkfont.cpp" "$REPO"/pc/*.h; do
    if [ "$source" -nt "$WEB_BUILD/mkfont" ]; then return 0; fi
  done
  return 1
}
as_owner mkdir -p "$WEB_BUILD"
if mkfont_stale; then
  as_owner g++ -std=c++20 -O2 -Wall -Wextra -Werror -I "$REPO" -o "$WEB_BUILD/mkfont" \
    "$REPO/tools/mkfont.cpp" -lz
fi
# The site's icons are the desktop's, drawn from a headless shot of the native
# program: those in the folder KELMORAN_DESKTOP_IMAGES names, where the caller
# has made them (the test command, in build/desktop/), or else those of a
# native build of its own.
desktop_images="${KELMORAN_DESKTOP_IMAGES:-}"
if [ -z "$desktop_images" ]; then
  NATIVE_BUILD="$WEB_BUILD/native"
  as_owner cmake -S "$REPO" -B "$NATIVE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKELMORAN_TESTS=OFF -DKELMORAN_BENCH=OFF >/dev/null
  as_owner cmake --build "$NATIVE_BUILD" --target desktop_images
  desktop_images="$NATIVE_BUILD/desktop"
fi
as_owner emcmake cmake -S "$REPO" -B "$WEB_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKELMORAN_MKFONT="$WEB_BUILD/mkfont" -DKELMORAN_DESKTOP_IMAGES="$desktop_images" >/dev/null
as_owner cmake --build "$WEB_BUILD"

if "$build_only"; then
  exit 0
fi
exec python3 "$REPO/scripts/serve_site.py" "$WEB_BUILD/site" "$port" "${serve_options[@]}"
