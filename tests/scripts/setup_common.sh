#!/usr/bin/env bash
# scripts/setup-common.sh: the packages it reads from a debian/control for a
# set of build profiles, and which of a list of packages it finds missing on
# this machine.
set -euo pipefail
export LC_ALL=C.UTF-8
SOURCE="$1"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# shellcheck source=../../scripts/setup-common.sh
source "$SOURCE/scripts/setup-common.sh"

# A control file with what the reader must get right: comments, entries over
# several lines, versions, architecture qualifiers, alternatives, restriction
# lists of several terms and several lists, and the fields that follow.
# shellcheck disable=SC2034 # the folder control_packages reads
REPO="$scratch"
mkdir "$scratch/debian"
cat >"$scratch/debian/control" <<'EOF'
# Build-Depends: commented-out
Source: tiny
Build-Depends: debhelper-compat (= 13),
 plain, versioned (>= 1.2),
# inside-comment,
 qualified:native,
 first | second,
 test-only <!nocheck>,
 either <!nocheck> <pkg.tiny.extra>,
 both <pkg.tiny.extra !nocheck>, not-web <!pkg.tiny.web>,
 last
Build-Conflicts: conflicting
Standards-Version: 4.6.2

Package: tiny
Depends: runtime-only
EOF
while IFS='|' read -r profiles expected; do
  read -ra active <<<"$profiles"
  got="$(control_packages "${active[@]}" | tr '\n' ' ')"
  [ "$got" = "$expected" ] || fail "profiles '$profiles': got '$got', expected '$expected'"
done <<'EOF'
|build-essential debhelper-compat plain versioned qualified first test-only either not-web last 
nocheck|build-essential plain versioned qualified first not-web last 
nocheck pkg.tiny.extra|build-essential plain versioned qualified first either not-web last 
pkg.tiny.extra pkg.tiny.web|build-essential debhelper-compat plain versioned qualified first test-only either both last 
nocheck pkg.kelmoran.package|build-essential debhelper-compat plain versioned qualified first not-web last 
EOF

# The project's own list: playing needs the game's build and no tool of the
# tests, of packaging or of the browser build; the browser build needs
# Emscripten and the native build, whose headless shot draws its icons.
# shellcheck disable=SC2034
REPO="$SOURCE"
play="$(control_packages nocheck)"
for package in libsdl2-dev libpng-dev cmake console-setup-linux; do
  grep -qxF "$package" <<<"$play" || fail "playing lacks $package"
done
for package in debhelper-compat lintian googletest xvfb emscripten python3; do
  ! grep -qxF "$package" <<<"$play" || fail "playing installs $package"
done
web="$(control_packages nocheck pkg.kelmoran.web)"
for package in emscripten python3 libsdl2-dev; do
  grep -qxF "$package" <<<"$web" || fail "the browser build lacks $package"
done
! grep -qxF xvfb <<<"$web" || fail "the browser build installs xvfb"

# Missing: neither installed nor provided by an installed package (every
# Debian system has dpkg, and mawk or gawk providing awk).
got="$(missing_packages dpkg awk no-such-package-here | tr '\n' ' ')"
[ "$got" = "no-such-package-here " ] || fail "missing: got '$got'"
[ -z "$(missing_packages dpkg)" ] || fail "dpkg reported missing"
echo "setup_common: ok"
