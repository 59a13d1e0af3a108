#!/usr/bin/env bash
# The desktop installation: cmake --install into a staging directory puts
# every file in its place, the menu entry and the metainfo pass their
# validators, and the installed program plays from any directory in the
# player's data directory, with the shipped data found from its own place.
set -euo pipefail
BINARY="$(realpath "$1")"
SOURCE="$2"
BUILD="$(dirname "$BINARY")"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

ID=io.github.kelmoran.kelmoran
# The folders of the layout the build was configured with: bin and
# share/kelmoran by default, games and share/games/kelmoran in the Debian
# package's build.
layout() { sed -n "s|^$1:[A-Z]*=||p" "$BUILD/CMakeCache.txt"; }
BIN="$(layout CMAKE_INSTALL_BINDIR)"
DATA="$(layout KELMORAN_INSTALL_DATADIR)"
LIBEXEC="$(layout CMAKE_INSTALL_LIBEXECDIR)"
if [ -z "$BIN" ] || [ -z "$DATA" ] || [ -z "$LIBEXEC" ]; then
  fail "no layout in $BUILD/CMakeCache.txt"
fi
DESTDIR="$scratch/stage" cmake --install "$BUILD" --prefix /opt/kelmoran >"$scratch/install.log"
root="$scratch/stage/opt/kelmoran"

# Every file, and nothing else.
expected="$BIN/kelmoran
$LIBEXEC/kelmoran/kelmoran-share
share/applications/$ID.desktop
share/doc/kelmoran/FIDELITY.md
share/doc/kelmoran/README.md
share/icons/hicolor/128x128/apps/$ID.png
share/icons/hicolor/16x16/apps/$ID.png
share/icons/hicolor/256x256/apps/$ID.png
share/icons/hicolor/32x32/apps/$ID.png
share/icons/hicolor/48x48/apps/$ID.png
share/icons/hicolor/64x64/apps/$ID.png
share/icons/hicolor/scalable/apps/$ID.svg
$DATA/hi.dat
$DATA/klmoran.bin
$DATA/screenshot.png
share/man/man6/kelmoran.6
share/metainfo/$ID.metainfo.xml"
expected="$(LC_ALL=C sort <<<"$expected")"
actual="$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
[ "$actual" = "$expected" ] || fail "installed files differ: $(diff <(echo "$expected") <(echo "$actual"))"
[ -x "$root/$BIN/kelmoran" ] || fail "the program is not executable"
[ -x "$root/$LIBEXEC/kelmoran/kelmoran-share" ] || fail "the hall client is not executable"
cmp -s "$root/$DATA/hi.dat" "$SOURCE/data/hi.dat" || fail "hi.dat differs"
cmp -s "$root/$DATA/klmoran.bin" "$SOURCE/data/klmoran.bin" || fail "klmoran.bin differs"
cmp -s "$root/share/doc/kelmoran/README.md" "$SOURCE/README.md" || fail "README.md differs"

for size in 16 32 48 64 128 256; do
  got="$(identify -format '%m %wx%h' "$root/share/icons/hicolor/${size}x$size/apps/$ID.png")"
  [ "$got" = "PNG ${size}x$size" ] || fail "icon of $size: $got"
done
xmllint --noout "$root/share/icons/hicolor/scalable/apps/$ID.svg" || fail "the SVG is not XML"
# The scalable icon, drawn at 16 pixels, is the 16-pixel icon.
rsvg-convert "$root/share/icons/hicolor/scalable/apps/$ID.svg" -o "$scratch/svg.png"
got="$(identify -format '%wx%h' "$scratch/svg.png")"
[ "$got" = "16x16" ] || fail "SVG size $got"
[ "$(compare -metric AE "$scratch/svg.png" "$root/share/icons/hicolor/16x16/apps/$ID.png" \
  null: 2>&1)" = "0" ] || fail "the SVG differs from the 16-pixel icon"
got="$(identify -format '%wx%h' "$root/$DATA/screenshot.png")"
[ "$got" = "1600x1200" ] || fail "screenshot size $got"

desktop-file-validate "$root/share/applications/$ID.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/$ID.metainfo.xml" \
  >"$scratch/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$scratch/appstream.log")"
grep -q '<control>gamepad</control>' "$root/share/metainfo/$ID.metainfo.xml" ||
  fail "the metainfo does not say that a gamepad plays"
grep -q '<release version="1.0.0" date="' "$root/share/metainfo/$ID.metainfo.xml" ||
  fail "no release entry"
warnings="$(groff -z -ww -man "$root/share/man/man6/kelmoran.6" 2>&1)"
[ -z "$warnings" ] || fail "man page: $warnings"
man -l "$root/share/man/man6/kelmoran.6" 2>/dev/null | grep -q -- '--scale' ||
  fail "the man page does not list the options"
grep -qxF ".I /opt/kelmoran/$DATA/" "$root/share/man/man6/kelmoran.6" ||
  fail "the man page does not name the installed data folder"
grep -qxF ".I /opt/kelmoran/$LIBEXEC/kelmoran/kelmoran-share" "$root/share/man/man6/kelmoran.6" ||
  fail "the man page does not name the installed hall client"

# The menu entry starts the program of its own prefix, by its full path: in
# quotes where the path holds a character that the entry's rules reserve,
# with ", `, $ and \ escaped, then \ doubled as in every string of the file,
# and % doubled as the field codes ask.
while IFS='|' read -r prefix exec; do
  rm -rf "$scratch/entry"
  DESTDIR="$scratch/entry" cmake --install "$BUILD" --prefix "$prefix" >"$scratch/install.log"
  entry="$scratch/entry$prefix/share/applications/$ID.desktop"
  grep -qxF "Exec=${exec//@BIN@/$BIN}" "$entry" ||
    fail "prefix $prefix: $(grep '^Exec=' "$entry")"
  desktop-file-validate "$entry" || fail "desktop-file-validate, prefix $prefix"
done <<'EOF'
/opt/kelmoran|/opt/kelmoran/@BIN@/kelmoran
/opt/my games|"/opt/my games/@BIN@/kelmoran"
/opt/a$b`c%d|"/opt/a\\$b\\`c%%d/@BIN@/kelmoran"
EOF
rm -rf "$scratch/entry"

# The installed program, started in a directory without data files, with a
# fresh home: it makes the player's data directory from the shipped files,
# plays there, and writes the script's shots where it was started.
script="$scratch/script.txt"
printf 'wait 2\ndump screen.bin\nkey esc\nwait 1\n' >"$script"
run() { # HOME DIRECTORY [VARIABLE=VALUE ...]: runs the installed program there
  local home="$1" where="$2"
  shift 2
  (cd "$where" && env -u XDG_DATA_HOME HOME="$home" "$@" "$PROGRAM" --headless \
    --script "$script" >"$scratch/out" 2>"$scratch/err")
}
PROGRAM="$root/$BIN/kelmoran"
home="$scratch/home one"
mkdir -p "$home" "$scratch/elsewhere"
run "$home" "$scratch/elsewhere" || fail "first run: $(cat "$scratch/err")"
place="$home/.local/share/kelmoran"
cmp -s "$place/hi.dat" "$SOURCE/data/hi.dat" || fail "hi.dat not made in $place"
cmp -s "$place/klmoran.bin" "$SOURCE/data/klmoran.bin" || fail "klmoran.bin not made"
[ "$(ls -A "$place")" = $'hi.dat\nklmoran.bin' ] || fail "left in $place: $(ls -A "$place")"
[ "$(stat -c %s "$scratch/elsewhere/screen.bin")" = 64000 ] || fail "no dump where it started"
[ ! -s "$scratch/err" ] || fail "first run said: $(cat "$scratch/err")"
# Headless runs stay the same everywhere: they never read or write settings.
[ ! -e "$home/.config" ] || fail "a headless run made $home/.config"

# The player's table is never replaced; a lost picture comes back.
printf 'my own table\r\n' >"$place/hi.dat"
rm "$place/klmoran.bin"
run "$home" "$scratch/elsewhere" || true
[ "$(cat "$place/hi.dat")" = $'my own table\r' ] || fail "hi.dat replaced"
cmp -s "$place/klmoran.bin" "$SOURCE/data/klmoran.bin" || fail "klmoran.bin not restored"

# XDG_DATA_HOME is honoured; a relative one is ignored.
run "$home" "$scratch/elsewhere" XDG_DATA_HOME="$scratch/xdg" || fail "XDG_DATA_HOME run"
[ -f "$scratch/xdg/kelmoran/hi.dat" ] || fail "XDG_DATA_HOME not used"
rm -rf "$place"
run "$home" "$scratch/elsewhere" XDG_DATA_HOME=relative || fail "relative XDG_DATA_HOME run"
[ -f "$place/hi.dat" ] || fail "relative XDG_DATA_HOME: not the default place"
[ ! -e "$scratch/elsewhere/relative" ] || fail "a relative XDG_DATA_HOME was used"

# Started where its data files are, it uses those and makes nothing else.
mkdir "$scratch/own"
cp "$SOURCE/data/klmoran.bin" "$SOURCE/data/hi.dat" "$scratch/own/"
run "$scratch/home two" "$scratch/own" || fail "run in its own directory"
[ ! -e "$scratch/home two" ] || fail "the player's directory was made for a game directory"
[ -f "$scratch/own/screen.bin" ] || fail "no dump in its own directory"

# A moved installation still finds its data.
mv "$scratch/stage/opt/kelmoran" "$scratch/moved"
PROGRAM="$scratch/moved/$BIN/kelmoran"
run "$scratch/home three" "$scratch/elsewhere" || fail "moved run: $(cat "$scratch/err")"
cmp -s "$scratch/home three/.local/share/kelmoran/hi.dat" "$SOURCE/data/hi.dat" ||
  fail "moved installation: no data"

# --share-entry runs the installed hall client, found from the program's
# place: its report that no hall listens on a free port; without it, the
# program names where it looked.
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
printf 'a recording\n' >"$scratch/own/hi.dat.1.kmr"
share() { # STANDARD_ERROR: what the run must say, with status 1 and no output
  local status=0
  (cd "$scratch/own" && "$PROGRAM" --share-entry 1 --hall "http://127.0.0.1:$port" \
    >"$scratch/out" 2>"$scratch/err") || status=$?
  if [ "$status" != 1 ] || [ -s "$scratch/out" ] || [ "$(cat "$scratch/err")" != "$1" ]; then
    fail "--share-entry: status $status: $(cat "$scratch/out" "$scratch/err")"
  fi
}
share "kelmoran: cannot reach the hall at http://127.0.0.1:$port: could not connect"
rm "$scratch/moved/$LIBEXEC/kelmoran/kelmoran-share"
share "kelmoran: cannot start the hall client '$scratch/moved/$LIBEXEC/kelmoran/kelmoran-share': No such file or directory"

# Without shipped data, the game's own report stands, and standard error
# names what was missing and where it was looked for.
rm "$scratch/moved/$DATA/klmoran.bin"
run "$scratch/home four" "$scratch/elsewhere" || true
grep -q '^File not found in module KELMORAN at address ' "$scratch/out" ||
  fail "no run-time report: $(cat "$scratch/out")"
grep -qxF "kelmoran: file 'klmoran.bin', looked for in '$scratch/home four/.local/share/kelmoran'" \
  "$scratch/err" || fail "no line naming the file: $(cat "$scratch/err")"
echo "install: ok"
