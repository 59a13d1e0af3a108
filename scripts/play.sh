#!/usr/bin/env bash
# Installs what is missing, builds the game, installs it into build/stage and
# starts it from there, as an installed game starts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

# The game alone needs none of the test packages.
mapfile -t packages < <(control_packages nocheck)
install_missing "${packages[@]}"
configure -DKELMORAN_TESTS=OFF -DKELMORAN_BENCH=OFF
build
as_owner cmake --install "$BUILD" --prefix "$BUILD/stage" >/dev/null
as_owner "$BUILD/stage/bin/kelmoran" "$@"
