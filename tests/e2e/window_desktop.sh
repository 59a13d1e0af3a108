#!/usr/bin/env bash
# The installed program's window as the desktop sees it: the WM class that the
# menu entry names, and the installed 64-pixel icon as the window's icon.
source "$(dirname "$0")/window_common.bash"

cmake --install "$(dirname "$BINARY")" --prefix "$scratch/prefix" >"$scratch/install.log" ||
  fail "cannot install"
# In the folder of the build's layout (games/ in the Debian package's build).
BINARY="$scratch/prefix/$(sed -n 's|^CMAKE_INSTALL_BINDIR:[A-Z]*=||p' \
  "$(dirname "$BINARY")/CMakeCache.txt")/kelmoran"
start_xvfb
start_game

class="$(xprop -id "$window" WM_CLASS)" || fail "xprop: no WM_CLASS"
[ "$class" = 'WM_CLASS(STRING) = "kelmoran", "kelmoran"' ] || fail "$class"
grep -q '^StartupWMClass=kelmoran$' \
  "$scratch/prefix/share/applications/io.github.kelmoran.kelmoran.desktop" ||
  fail "the menu entry names another class"
# xprop draws the icon's pixels after its size.
# (into a file: a pipe to head could cut xprop off with SIGPIPE).
xprop -id "$window" _NET_WM_ICON >"$scratch/icon.txt" || fail "xprop: no icon"
icon="$(head -n 1 "$scratch/icon.txt")"
[[ "$icon" == *"Icon (64 x 64):"* ]] || fail "icon: $icon"
xdotool key Escape
wait_for_end 10
[ "$game_status" -eq 0 ] || fail "exit status $game_status"
echo "window_desktop: ok"
