#!/usr/bin/env bash
# Installs what is missing, builds the shared table's server and starts it on
# 127.0.0.1:8090 with its SQLite database in the user's data folder
# (${XDG_DATA_HOME:-~/.local/share}/kelmoran/hall.sqlite). Its options follow
# (kelmoran-hall --help); a --database given replaces the default.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

mapfile -t packages < <(control_packages nocheck)
install_missing "${packages[@]}"
if [ ! -f "$BUILD/build.ninja" ]; then
  configure -DKELMORAN_TESTS=OFF -DKELMORAN_BENCH=OFF
fi
build --target kelmoran-hall
data="${XDG_DATA_HOME:-$HOME/.local/share}/kelmoran"
as_owner mkdir -p "$data"
as_owner "$BUILD/kelmoran-hall" --listen 127.0.0.1:8090 --database "$data/hall.sqlite" "$@"
