#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it through the launcher.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

install_missing g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev zlib1g-dev \
  console-setup-linux
# The game alone needs none of the test packages.
configure -DKELMORAN_TESTS=OFF -DKELMORAN_BENCH=OFF
build --target kelmoran
as_owner env KELMORAN_BINARY="$BUILD/kelmoran" "$REPO/scripts/kelmoran-launch.sh" "$@"
