#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

install_missing g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev zlib1g-dev \
  console-setup-linux googletest libgtest-dev libbenchmark-dev xvfb xauth xdotool sox \
  imagemagick procps
configure -DKELMORAN_TESTS=ON -DKELMORAN_BENCH=ON
build
cd "$BUILD"
as_owner ctest --output-on-failure -j"$(nproc)"
# On request, every commit since a base builds and passes the unit tests too.
if [ -n "${KELMORAN_CHECK_COMMITS:-}" ]; then
  as_owner "$REPO/scripts/check-commits.sh" "$KELMORAN_CHECK_COMMITS"
fi
