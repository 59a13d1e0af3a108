#!/usr/bin/env bash
# check-commits.sh BASE: every commit of BASE..HEAD, oldest first, must have a
# subject of at most 72 characters, build, and pass the unit tests
# (tests/kelmoran_tests). The commits are built in a scratch clone with a build
# folder of its own, so the working tree and build/ are left alone. Stops at the
# first commit that fails and names it. Needs the packages that test.sh installs.
set -euo pipefail
export LC_ALL=C.UTF-8 # subject lengths in characters, not bytes

readonly SUBJECT_LIMIT=72

if [ "$#" -ne 1 ]; then
  echo "usage: check-commits.sh BASE" >&2
  exit 2
fi
REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if ! base="$(git -C "$REPO" rev-parse --verify --quiet "$1^{commit}")"; then
  echo "check-commits: '$1' is not a commit" >&2
  exit 2
fi
mapfile -t commits < <(git -C "$REPO" rev-list --reverse "$base..HEAD")
if [ "${#commits[@]}" -eq 0 ]; then
  echo "check-commits: no commits in $1..HEAD"
  exit 0
fi

describe() { # commit
  git -C "$REPO" log -1 --format='%h "%s"' "$1"
}

# Subjects first: they cost nothing to check, and every long one is listed.
long=0
for commit in "${commits[@]}"; do
  subject="$(git -C "$REPO" log -1 --format=%s "$commit")"
  if [ "${#subject}" -gt "$SUBJECT_LIMIT" ]; then
    echo "check-commits: $(describe "$commit"): subject of ${#subject} characters," \
      "more than $SUBJECT_LIMIT" >&2
    long=1
  fi
done
if [ "$long" -ne 0 ]; then
  exit 1
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/check-commits.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
# A shared clone borrows the objects of this repository, so every commit of the
# series is there without copying, whichever branch holds it.
git clone --quiet --shared --no-checkout "$REPO" "$scratch/source"
log="$scratch/log"

fail() { # commit what
  echo "check-commits: $(describe "$1"): $2" >&2
  # A build log from its first failed step on; otherwise its end.
  if grep -q '^FAILED: ' "$log"; then
    sed -n '/^FAILED: /,$p' "$log" | head -n 60 >&2
  else
    tail -n 40 "$log" >&2
  fi
  exit 1
}

configured=0
for commit in "${commits[@]}"; do
  git -C "$scratch/source" checkout --quiet --detach "$commit"
  # One build folder for the whole series: each commit builds on the one before,
  # so only what it changed is compiled again.
  if [ "$configured" -eq 0 ]; then
    cmake -S "$scratch/source" -B "$scratch/build" -G Ninja \
      -DKELMORAN_TESTS=ON -DKELMORAN_BENCH=ON >"$log" 2>&1 || fail "$commit" "does not configure"
    configured=1
  fi
  cmake --build "$scratch/build" >"$log" 2>&1 || fail "$commit" "does not build"
  tests="$scratch/build/tests/kelmoran_tests"
  [ -x "$tests" ] || { : >"$log"; fail "$commit" "builds no tests/kelmoran_tests"; }
  (cd "$scratch/build/tests" && "$tests" --gtest_brief=1) >"$log" 2>&1 ||
    fail "$commit" "unit tests fail"
  echo "check-commits: $(describe "$commit"): builds, unit tests pass"
done
echo "check-commits: all ${#commits[@]} commits of $1..HEAD build and pass the unit tests"
