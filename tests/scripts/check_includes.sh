#!/usr/bin/env bash
# scripts/check-includes.py on the tree as it is, which must pass, and on
# throwaway copies with one include planted each, which must fail with the
# planted fault named (or pass, where the include is one the table allows).
set -euo pipefail
export LC_ALL=C.UTF-8
SOURCE="$1"
CHECK="$SOURCE/scripts/check-includes.py"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

/usr/bin/python3 "$CHECK" "$SOURCE" >"$scratch/tree.out" ||
  fail "the tree breaks its own rules: $(cat "$scratch/tree.out")"

tree="$scratch/tree"
mkdir "$tree"
cp -r "$SOURCE"/{app,game,view,scores,sound,record,runtime,platform,pc,tools} "$SOURCE/HACKING.md" "$tree/"

# FILE|LINE PLANTED AT ITS END|what the check must print ("" for a pass)
cases=(
  'view/tiles.cpp|#include "game/shapes.h"|view/tiles.cpp:[0-9]*: includes game/shapes.h, which view/ may not include'
  'scores/highscores.cpp|#include "sound/tunes.h"|scores/highscores.cpp:[0-9]*: includes sound/tunes.h, which scores/ may not include'
  'platform/headless/script.cpp|#include "platform/sdl/sdl_host.h"|includes platform/sdl/sdl_host.h, which platform/headless/ may not include'
  'runtime/screen.cpp|#include "platform/picture.h"|includes platform/picture.h, which runtime/ may not include'
  'record/board.cpp|#include "runtime/text.h"|includes runtime/text.h, which record/ may not include'
  'runtime/screen.cpp|#include <SDL.h>|runtime/screen.cpp:[0-9]*: includes <SDL.h>, which only platform/sdl/ may include'
  'app/program.cpp|#include <png.h>|includes <png.h>, which only platform/png_writer.cpp, tools/ may include'
  'game/shapes.h|#include "game/falling.h"|cycle between game/falling, game/shapes$'
  'app/run.cpp|#include "app/recording.h"|cycle between app/recording, app/run$'
  'game/roll.h|#include "game/none.h"|game/roll.h:[0-9]*: includes game/none.h, which is not in the tree'
  'game/shapes.cpp|#include "record/board.h"|'
  'platform/web/web_host.cpp|#include "platform/sound/speaker_stream.h"|'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$entry"
  cp "$tree/$file" "$scratch/saved"
  echo "$line" >>"$tree/$file"
  status=0
  /usr/bin/python3 "$CHECK" "$tree" >"$scratch/out" || status=$?
  cp "$scratch/saved" "$tree/$file"
  if [[ -z "$expected" ]]; then
    [[ $status -eq 0 ]] || fail "$file with '$line' was refused: $(cat "$scratch/out")"
  else
    [[ $status -eq 1 ]] || fail "$file with '$line' ended with status $status"
    grep -q "^check-includes: .*$expected" "$scratch/out" ||
      fail "$file with '$line' did not report '$expected': $(cat "$scratch/out")"
    [[ $(wc -l <"$scratch/out") -eq 1 ]] || fail "$file with '$line' reported more: $(cat "$scratch/out")"
  fi
done

# A row's second column is what the check reads: a folder taken out of it
# turns the includes into that folder into faults.
# shellcheck disable=SC2016 # the backticks are the table's own
sed -i 's/^| `view\/` | `scores\/` /| `view\/` | /' "$tree/HACKING.md"
status=0
/usr/bin/python3 "$CHECK" "$tree" >"$scratch/out" || status=$?
if [[ $status -ne 1 ]] ||
  ! grep -q 'view/status.cpp:[0-9]*: includes scores/highscores.h, which view/ may not' "$scratch/out"; then
  fail "a row without scores/ still let view/ include it: $(cat "$scratch/out")"
fi
echo "check_includes: ok"
