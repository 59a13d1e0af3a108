#!/usr/bin/env bash
# Builds the Debian package (dpkg-buildpackage -us -uc -b) in a scratch copy
# of the tree, so that the tree and its build folders stay as they are;
# checks it and the source package with lintian, which must report no error
# and no warning; and
# leaves the packages in build-deb/ (or the folder given with --output),
# printing the game's package last. DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES
# reach dpkg-buildpackage: with nocheck in both, the build skips the suite.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

output="$REPO/build-deb"
case "$#:${1:-}" in
  0:) ;;
  2:--output) output="$(realpath -m "$2")" ;;
  *)
    echo "usage: $0 [--output DIR]" >&2
    exit 2
    ;;
esac

read -ra profiles <<<"${DEB_BUILD_PROFILES:-}"
mapfile -t packages < <(control_packages "${profiles[@]}" pkg.kelmoran.package)
install_missing "${packages[@]}"

step=""
scratch=""
cleanup() { if [ -n "$scratch" ]; then rm -rf "$scratch"; fi; }
trap cleanup EXIT
fail() { # LOG: shows the log of the step that failed, and stops
  echo "--- $step failed:" >&2
  tail -n 80 "$1" >&2
  exit 1
}

scratch="$(as_owner mktemp -d)"
# Open to all: as root, the suite runs some tests as user nobody.
chmod 755 "$scratch"
step="copying the tree"
# The tree as it stands, edits included, without what git ignores; outside
# git (an unpacked tarball), without the build folders.
copy="$scratch/kelmoran"
as_owner mkdir "$copy"
tree_files() {
  if as_owner git -C "$REPO" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    as_owner git -C "$REPO" ls-files -z --cached --others --exclude-standard
  else
    (cd "$REPO" && find . -path './build*' -prune -o ! -type d -print0)
  fi
}
(cd "$REPO" && tree_files | as_owner tar --null --files-from=- --ignore-failed-read -cf - \
  2>"$scratch/copy.log") | as_owner tar -C "$copy" -xf - || fail "$scratch/copy.log"

# The source package too, for lintian's checks of debian/ itself.
step="dpkg-source"
(cd "$scratch" && as_owner dpkg-source -b kelmoran) >"$scratch/source.log" 2>&1 ||
  fail "$scratch/source.log"

step="dpkg-buildpackage"
echo "Building the package in $copy (log: $scratch/build.log)"
(cd "$copy" && as_owner dpkg-buildpackage -us -uc -b) >"$scratch/build.log" 2>&1 ||
  fail "$scratch/build.log"

step="lintian"
checked=("$scratch"/kelmoran_*.dsc "$scratch"/kelmoran_*.changes)
as_owner lintian --fail-on error,warning --info "${checked[@]}" >"$scratch/lintian.log" 2>&1 ||
  fail "$scratch/lintian.log"
cat "$scratch/lintian.log"

as_owner mkdir -p "$output"
rm -f "$output"/kelmoran_*.deb "$output"/kelmoran-dbgsym_*.deb
as_owner cp "$scratch"/*.deb "$output/"
debs=("$scratch"/kelmoran_*.deb)
echo "$output/$(basename "${debs[0]}")"
