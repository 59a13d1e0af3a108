#!/usr/bin/env bash
# The launcher makes the player's directory, copies missing data files there
# without touching existing ones, and starts the game in it.
set -euo pipefail
BINARY="$1"
SOURCE="$2"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A stand-in binary that reports where it runs and with which arguments.
cat >"$scratch/probe" <<'PROBE'
#!/usr/bin/env bash
pwd
printf '[%s]\n' "$@"
PROBE
chmod +x "$scratch/probe"

home="$scratch/home with space"
mkdir -p "$home"
out="$(HOME="$home" XDG_DATA_HOME= KELMORAN_BINARY="$scratch/probe" \
  "$SOURCE/scripts/kelmoran-launch.sh" --mute "two words")"
place="$home/.local/share/kelmoran"
[ "$out" = "$place"$'\n[--mute]\n[two words]' ] || fail "unexpected run: $out"
cmp -s "$place/hi.dat" "$SOURCE/data/hi.dat" || fail "hi.dat not copied"
cmp -s "$place/klmoran.bin" "$SOURCE/data/klmoran.bin" || fail "klmoran.bin not copied"

# A second start keeps the player's scores and brings back a lost picture.
printf 'my own table\r\n' >"$place/hi.dat"
rm "$place/klmoran.bin"
HOME="$home" KELMORAN_BINARY="$scratch/probe" "$SOURCE/scripts/kelmoran-launch.sh" >/dev/null
[ "$(cat "$place/hi.dat")" = $'my own table\r' ] || fail "hi.dat overwritten"
cmp -s "$place/klmoran.bin" "$SOURCE/data/klmoran.bin" || fail "klmoran.bin not restored"

# XDG_DATA_HOME is honoured, and the real program runs there.
data="$scratch/xdg"
out="$(HOME="$home" XDG_DATA_HOME="$data" KELMORAN_BINARY="$BINARY" \
  "$SOURCE/scripts/kelmoran-launch.sh" --version)"
[ "$out" = "kelmoran 1.0.0" ] || fail "version: $out"
[ -f "$data/kelmoran/hi.dat" ] || fail "XDG_DATA_HOME not used"
# A relative XDG_DATA_HOME is invalid: the default place is used, and nothing
# is made relative to the working directory.
rm -rf "$place"
out="$(cd "$scratch" && HOME="$home" XDG_DATA_HOME="relative/data" \
  KELMORAN_BINARY="$scratch/probe" "$SOURCE/scripts/kelmoran-launch.sh")"
[ "$(head -n 1 <<<"$out")" = "$place" ] || fail "relative XDG_DATA_HOME: ran in $out"
[ -f "$place/hi.dat" ] || fail "relative XDG_DATA_HOME: hi.dat not in the default place"
[ ! -e "$scratch/relative" ] || fail "relative XDG_DATA_HOME was used"
echo "launcher: ok"
