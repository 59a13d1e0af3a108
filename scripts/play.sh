#!/usr/bin/env bash
# Installs what is missing, builds the game, installs it into build/stage and
# starts it from there, as an installed game starts. The build says how far
# it is in one line; its log is shown only when it fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

# The game alone needs none of the test packages.
mapfile -t packages < <(control_packages nocheck)
install_missing "${packages[@]}"

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# Configured once: afterwards the build runs CMake again by itself when a
# CMakeLists.txt changed. A folder that test.sh configured is taken as it is.
if [ ! -f "$BUILD/build.ninja" ]; then
  echo "Configuring the build in $BUILD"
  configure -DKELMORAN_TESTS=OFF -DKELMORAN_BENCH=OFF >"$log" 2>&1 || {
    cat "$log" >&2
    exit 1
  }
fi

# Only what the installation holds: the program, its icons and screenshot.
progress() {
  local line shown=""
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      shown="Building: ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} steps"
      [ -t 1 ] && printf '\r%s' "$shown"
    fi
  done
  if [ -n "$shown" ]; then
    if [ -t 1 ]; then printf '\n'; else printf '%s\n' "$shown"; fi
  fi
}
: >"$log"
if ! build --target kelmoran kelmoran-share desktop_images 2>&1 | progress; then
  echo "The build failed:" >&2
  cat "$log" >&2
  exit 1
fi
as_owner cmake --install "$BUILD" --prefix "$BUILD/stage" >/dev/null
as_owner "$BUILD/stage/bin/kelmoran" "$@"
