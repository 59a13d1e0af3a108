#!/usr/bin/env bash
# scripts/play.sh on a throwaway project of its own shape (a debian/control,
# a program and the desktop images it installs): it configures a fresh folder
# once and never again, shows the build as one line of progress, not its
# log, shows the log when the build fails, and starts the installed program
# with the arguments it was given.
set -euo pipefail
export LC_ALL=C.UTF-8
SOURCE="$1"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

repo="$scratch/repo"
mkdir -p "$repo/scripts" "$repo/debian"
cp "$SOURCE/scripts/play.sh" "$SOURCE/scripts/setup-common.sh" "$repo/scripts/"
printf 'Source: tiny\nBuild-Depends: cmake, ninja-build, never-installed <!nocheck>\n' \
  >"$repo/debian/control"
cat >"$repo/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(tiny C)
add_executable(kelmoran kelmoran.c)
add_custom_command(OUTPUT icon.png COMMAND ${CMAKE_COMMAND} -E touch icon.png)
add_custom_target(desktop_images ALL DEPENDS icon.png)
# Built only when asked for by name: play.sh builds what it installs, the
# game's hall client too, and nothing else.
add_executable(kelmoran-share unwanted.c)
set_target_properties(kelmoran-share PROPERTIES EXCLUDE_FROM_ALL ON)
add_executable(unwanted unwanted.c)
set_target_properties(unwanted PROPERTIES EXCLUDE_FROM_ALL ON)
install(TARGETS kelmoran RUNTIME DESTINATION bin)
install(TARGETS kelmoran-share RUNTIME DESTINATION libexec)
CMAKE
cat >"$repo/kelmoran.c" <<'C'
#include <stdio.h>
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) printf("arg %s\n", argv[i]);
  return 0;
}
C
echo 'int main(void) { return 0; }' >"$repo/unwanted.c"

# A fresh folder: configured once, one line of progress, then the program.
out="$(bash "$repo/scripts/play.sh" --scale 2 'two words' 2>&1)" || fail "first run: $out"
expected="Configuring the build in $repo/build
Building: 5 of 5 steps
arg --scale
arg 2
arg two words"
[ "$out" = "$expected" ] || fail "first run said:
$out"
[ ! -e "$repo/build/unwanted" ] || fail "a target the installation does not hold was built"

# Again: no configuration and nothing to build, only the program.
touch -d '1 hour ago' "$repo/build/CMakeCache.txt"
cache="$(stat -c %Y "$repo/build/CMakeCache.txt")"
out="$(bash "$repo/scripts/play.sh" 2>&1)" || fail "second run: $out"
[ -z "$out" ] || fail "second run said: $out"
[ "$(stat -c %Y "$repo/build/CMakeCache.txt")" = "$cache" ] || fail "second run configured again"

# A change is built, still in one line.
echo '/* changed */' >>"$repo/kelmoran.c"
out="$(bash "$repo/scripts/play.sh" x 2>&1)" || fail "third run: $out"
rebuilt='^Building: [0-9]+ of [0-9]+ steps'$'\n''arg x$'
[[ "$out" =~ $rebuilt ]] || fail "a rebuild said: $out"

# A build that fails shows its log and starts nothing.
echo 'this is no C' >>"$repo/kelmoran.c"
status=0
out="$(bash "$repo/scripts/play.sh" y 2>&1)" || status=$?
[ "$status" -eq 1 ] || fail "a failed build ended with status $status"
{ grep -q '^The build failed:$' <<<"$out" && grep -q 'kelmoran.c.*error' <<<"$out"; } ||
  fail "a failed build did not show its log: $out"
! grep -q '^arg y' <<<"$out" || fail "the program started after a failed build"
echo "play: ok"
