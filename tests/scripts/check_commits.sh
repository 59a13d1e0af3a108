#!/usr/bin/env bash
# scripts/check-commits.sh on throwaway repositories: a tiny CMake project whose
# "unit tests" are a program that exits with the status its source names.
set -euo pipefail
export LC_ALL=C.UTF-8
SOURCE="$1"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Only this test's own settings, whatever the machine's git configuration says.
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=Tester GIT_AUTHOR_EMAIL=tester@example.org
export GIT_COMMITTER_NAME=Tester GIT_COMMITTER_EMAIL=tester@example.org

repo="$scratch/repo"
mkdir -p "$repo/scripts" "$repo/tests"
cp "$SOURCE/scripts/check-commits.sh" "$repo/scripts/"
cat >"$repo/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(tiny LANGUAGES CXX)
add_subdirectory(tests)
EOF
echo 'add_executable(kelmoran_tests tests.cpp)' >"$repo/tests/CMakeLists.txt"
git -C "$repo" init --quiet --initial-branch=main

# commit SUBJECT BODY: the unit test program becomes BODY (and names the
# subject, so that no two commits are alike), then is committed.
commit() {
  printf '// %s\nint main() { %s }\n' "$1" "$2" >"$repo/tests/tests.cpp"
  git -C "$repo" add -A
  git -C "$repo" commit --quiet -m "$1"
}
commit "Start" "return 0;"
git -C "$repo" tag base

# series NAME, then pairs of SUBJECT BODY: a branch from base with those commits.
series() {
  git -C "$repo" checkout --quiet -b "$1" base
  shift
  while [ "$#" -gt 0 ]; do
    commit "$1" "$2"
    shift 2
  done
}
# The commit of that subject on the branch that is checked out.
commit_of() {
  git -C "$repo" log -1 --format=%h --grep="^$1\$"
}

# check EXPECTED_STATUS: runs the check of base..HEAD; its output is in $out.
check() {
  local status=0
  out="$("$repo/scripts/check-commits.sh" base 2>&1)" || status=$?
  [ "$status" -eq "$1" ] || fail "status $status instead of $1 on $(git -C "$repo" branch --show-current): $out"
}

# 72 characters exactly, one of them two bytes long: within the limit.
longest="Subject of exactly seventy-two characters, counted as characters: é ...."
[ "${#longest}" -eq 72 ] || fail "the 72-character subject has ${#longest}"

series good "First" "return 0;" "$longest" "return 0;" "Third" "return 0;"
check 0
for subject in First "$longest" Third; do
  grep -qF "$(commit_of "$subject") \"$subject\": builds, unit tests pass" <<<"$out" ||
    fail "good series: no line for '$subject': $out"
done
grep -q "all 3 commits of base..HEAD" <<<"$out" || fail "good series: no summary: $out"

# A commit that does not build is named, and the check stops there, even if the
# next commit mends it.
series broken_build "First" "return 0;" "Broken" "return 0" "Mended" "return 0;"
check 1
grep -qF "$(commit_of Broken) \"Broken\": does not build" <<<"$out" ||
  fail "broken build not named: $out"
! grep -q "Mended" <<<"$out" || fail "went on after the broken build: $out"

series failing_tests "First" "return 0;" "Failing" "return 1;" "Mended" "return 0;"
check 1
grep -qF "$(commit_of Failing) \"Failing\": unit tests fail" <<<"$out" ||
  fail "failing tests not named: $out"
! grep -q "Mended" <<<"$out" || fail "went on after the failing tests: $out"

# Every subject that is too long is named, before anything is built.
series long_subjects "${longest}." "return 0;" "Fine" "return 0;" "Also far too long: ${longest}" "return 0;"
check 1
grep -qF "$(commit_of "${longest}.") \"${longest}.\": subject of 73 characters, more than 72" \
  <<<"$out" || fail "73-character subject not named: $out"
grep -q "subject of 91 characters" <<<"$out" || fail "second long subject not named: $out"
! grep -q "builds" <<<"$out" || fail "built despite long subjects: $out"

git -C "$repo" checkout --quiet good
out="$("$repo/scripts/check-commits.sh" no-such-base 2>&1)" && fail "a missing base passed: $out"
grep -q "'no-such-base' is not a commit" <<<"$out" || fail "missing base: $out"
echo "check-commits: ok"
