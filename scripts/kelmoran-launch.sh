#!/usr/bin/env bash
# Starts the game in the player's own directory, where its data files live:
# missing ones are copied from the repository, existing ones are kept.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BINARY="${KELMORAN_BINARY:-$REPO/build/kelmoran}"
case "$BINARY" in
  /*) ;;
  */*) BINARY="$PWD/$BINARY" ;; # still found after the cd below
esac
# A relative (or empty) XDG_DATA_HOME is invalid and falls back to the default.
case "${XDG_DATA_HOME:-}" in
  /*) DATA_HOME="$XDG_DATA_HOME" ;;
  *) DATA_HOME="$HOME/.local/share" ;;
esac
PLACE="$DATA_HOME/kelmoran"

mkdir -p "$PLACE"
for file in klmoran.bin hi.dat; do
  if [ ! -e "$PLACE/$file" ]; then
    cp "$REPO/data/$file" "$PLACE/$file"
  fi
done
cd "$PLACE"
exec "$BINARY" "$@"
