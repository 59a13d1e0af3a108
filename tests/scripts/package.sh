#!/usr/bin/env bash
# The Debian package, built once by scripts/package.sh: lintian has nothing
# to say; the package holds the game in Debian's layout for games, which plays
# from an unpacked copy too, its window with its icon, and finds its hall
# client; installed with apt-get
# it plays headless from any directory, and its menu entry and metainfo
# validate; removed, or installed again and purged, it leaves no file of its
# own behind, while the player's data stays. The stages that install need
# root or sudo without a password; without them, or with a kelmoran package
# already on the machine, they are skipped (status 77).
set -euo pipefail
export LC_ALL=C.UTF-8
SOURCE="$(realpath "$1")"
ID=io.github.kelmoran.kelmoran

scratch="$(mktemp -d)"
installed=""
root=()
step=""
cleanup() {
  if [ -n "$installed" ]; then
    "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kelmoran \
      >"$scratch/cleanup.log" 2>&1 || cat "$scratch/cleanup.log" >&2
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
stage() {
  step="$*"
  echo "== $step"
}
fail() {
  echo "FAIL ($step): $*" >&2
  exit 1
}
# Whether dpkg has kelmoran in any state but not installed.
known_to_dpkg() {
  local status
  status="$(dpkg-query -W -f='${db:Status-Abbrev}' kelmoran 2>/dev/null)" || return 1
  [ "$status" != "un " ]
}
apt() {
  "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$@" >"$scratch/apt.log" 2>&1 || {
    cat "$scratch/apt.log" >&2
    fail "apt-get $*"
  }
}

# The suite has run already: the package is built without it, on two cores.
stage "building the package"
DEB_BUILD_OPTIONS="nocheck parallel=2" DEB_BUILD_PROFILES=nocheck \
  "$SOURCE/scripts/package.sh" --output "$scratch/packages" >"$scratch/package.log" 2>&1 || {
  cat "$scratch/package.log" >&2
  fail "scripts/package.sh"
}
deb="$(tail -n 1 "$scratch/package.log")"
[ -f "$deb" ] || fail "no package at '$deb'"

stage "lintian"
# package.sh lets no error or warning pass; its lines must say so too.
if grep -E '^[EW]: ' "$scratch/package.log" >&2; then fail "lintian reported the lines above"; fi
for overrides in "$SOURCE"/debian/*lintian-overrides "$SOURCE"/debian/source/lintian-overrides; do
  [ -f "$overrides" ] || continue
  # Each override follows a comment that gives its reason.
  awk '/^[^#[:space:]]/ && previous !~ /^#/ { print FILENAME ": " $0; bad = 1 }
       { previous = $0 } END { exit bad }' "$overrides" || fail "an override without its reason"
done

stage "the package's files"
version="$(dpkg-deb -f "$deb" Version)"
[ "$version" = "$(sed -n '1s/^kelmoran (\([^)]*\)).*/\1/p' "$SOURCE/debian/changelog")" ] ||
  fail "version $version is not the changelog's"
unpacked="$scratch/unpacked"
dpkg-deb -x "$deb" "$unpacked"
expected="usr/games/kelmoran
usr/libexec/kelmoran/kelmoran-share
usr/share/applications/$ID.desktop
usr/share/doc/kelmoran/FIDELITY.md.gz
usr/share/doc/kelmoran/README.md.gz
usr/share/doc/kelmoran/changelog.gz
usr/share/doc/kelmoran/copyright
usr/share/games/kelmoran/hi.dat
usr/share/games/kelmoran/klmoran.bin
usr/share/games/kelmoran/screenshot.png
usr/share/icons/hicolor/128x128/apps/$ID.png
usr/share/icons/hicolor/16x16/apps/$ID.png
usr/share/icons/hicolor/256x256/apps/$ID.png
usr/share/icons/hicolor/32x32/apps/$ID.png
usr/share/icons/hicolor/48x48/apps/$ID.png
usr/share/icons/hicolor/64x64/apps/$ID.png
usr/share/icons/hicolor/scalable/apps/$ID.svg
usr/share/man/man6/kelmoran.6.gz
usr/share/metainfo/$ID.metainfo.xml"
actual="$(cd "$unpacked" && find . -type f | sed 's|^\./||' | sort)"
[ "$actual" = "$expected" ] || fail "files differ: $(diff <(echo "$expected") <(echo "$actual"))"
cmp -s "$unpacked/usr/share/games/kelmoran/hi.dat" "$SOURCE/data/hi.dat" || fail "hi.dat differs"
grep -qxF 'Exec=/usr/games/kelmoran' "$unpacked/usr/share/applications/$ID.desktop" ||
  fail "the menu entry does not start /usr/games/kelmoran"
zcat "$unpacked/usr/share/man/man6/kelmoran.6.gz" | grep -qxF '.I /usr/share/games/kelmoran/' ||
  fail "the man page does not name /usr/share/games/kelmoran/"
grep -qF "<release version=\"$version\" " "$unpacked/usr/share/metainfo/$ID.metainfo.xml" ||
  fail "the metainfo has no release $version"

# The games layout moved elsewhere, as in an unpacked copy, finds its data.
stage "the unpacked program"
mkdir "$scratch/elsewhere" "$scratch/unpacked-home"
printf 'wait 2\ndump screen.bin\nkey esc\nwait 1\n' >"$scratch/script.txt"
(cd "$scratch/elsewhere" && env -u XDG_DATA_HOME HOME="$scratch/unpacked-home" \
  "$unpacked/usr/games/kelmoran" --headless --script "$scratch/script.txt" \
  >"$scratch/out" 2>"$scratch/err") || fail "the run: $(cat "$scratch/out" "$scratch/err")"
cmp -s "$scratch/unpacked-home/.local/share/kelmoran/klmoran.bin" "$SOURCE/data/klmoran.bin" ||
  fail "the shipped data was not found: $(cat "$scratch/err")"
[ "$(stat -c %s "$scratch/elsewhere/screen.bin")" = 64000 ] || fail "no screen dump"
# --share-entry finds the package's hall client, which finds no hall there.
printf 'a recording\n' >"$scratch/unpacked-home/.local/share/kelmoran/hi.dat.1.kmr"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
status=0
(cd "$scratch/elsewhere" && env -u XDG_DATA_HOME HOME="$scratch/unpacked-home" \
  "$unpacked/usr/games/kelmoran" --share-entry 1 --hall "http://127.0.0.1:$port" \
  2>"$scratch/err") || status=$?
[ "$status" = 1 ] || fail "--share-entry: status $status"
grep -qxF "kelmoran: cannot reach the hall at http://127.0.0.1:$port: could not connect" \
  "$scratch/err" || fail "--share-entry: $(cat "$scratch/err")"
# Its window shows the icon of the layout, found from the program's place:
# the window tests' helpers, in a shell of their own with its own scratch.
bash -s "$unpacked/usr/games/kelmoran" "$SOURCE" surface <<'EOF' || fail "the window's icon"
source "$2/tests/e2e/window_common.bash"
start_xvfb
start_game
xprop -id "$window" _NET_WM_ICON >"$scratch/icon.txt" || fail "xprop: no icon"
[[ "$(head -n 1 "$scratch/icon.txt")" == *"Icon (64 x 64):"* ]] || fail "$(head -c 80 "$scratch/icon.txt")"
xdotool key Escape
wait_for_end 10
EOF

stage "installing"
if [ "$(id -u)" -ne 0 ]; then
  if ! sudo -n true 2>/dev/null; then
    echo "SKIP: installing needs root or sudo without a password; not installed, not checked"
    exit 77
  fi
  root=(sudo -n)
fi
if known_to_dpkg; then
  echo "SKIP: a kelmoran package is on this machine already; it is left alone, not checked"
  exit 77
fi
installed=yes
apt install "$deb"
[ "$(/usr/games/kelmoran --version)" = "kelmoran $version" ] ||
  fail "--version: $(/usr/games/kelmoran --version 2>&1)"

stage "the installed game (debian/tests/headless-run)"
mkdir "$scratch/autopkgtest"
(cd "$scratch" && AUTOPKGTEST_TMP="$scratch/autopkgtest" "$SOURCE/debian/tests/headless-run") ||
  fail "the autopkgtest failed"
player="$scratch/autopkgtest/home/.local/share/kelmoran"
[ -f "$player/hi.dat" ] || fail "no player's data directory"

stage "validating the installed files"
desktop-file-validate "/usr/share/applications/$ID.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "/usr/share/metainfo/$ID.metainfo.xml" \
  >"$scratch/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$scratch/appstream.log")"

# Removed, then installed again and purged: each time no file of the package
# stays, nor any folder of its own, while the player's data stays.
mapfile -t owned < <(dpkg-query -L kelmoran)
files=()
for path in "${owned[@]}"; do
  if [ -f "$path" ]; then files+=("$path"); fi
done
[ "${#files[@]}" -eq "$(wc -l <<<"$expected")" ] || fail "dpkg lists ${#files[@]} files"
for action in remove purge; do
  stage "$action"
  if [ "$action" = purge ]; then apt install "$deb"; fi
  apt "$action" kelmoran
  installed=""
  ! known_to_dpkg || fail "dpkg still knows kelmoran: $(dpkg-query -W -f='${Status}' kelmoran)"
  for path in "${files[@]}" /usr/share/games/kelmoran /usr/share/doc/kelmoran; do
    [ ! -e "$path" ] || fail "$path is still there"
  done
  cmp -s "$player/hi.dat" "$SOURCE/data/hi.dat" || fail "the player's hi.dat went with the package"
done
echo "package: ok"
