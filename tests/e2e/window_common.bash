# Shared by the window tests: a scratch directory with the data files, a
# private Xvfb display, and the real program started on it, on the presentation
# path of the third argument (auto, surface or gpu). Sourced.
set -euo pipefail
BINARY="$(realpath "$1")"
SOURCE="$2"
RENDERER="${3:-auto}"

scratch="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$scratch"/*.log; do
    [ -f "$log" ] && { echo "--- $log"; cat "$log"; } >&2
  done
  exit 1
}

mkdir "$scratch/run"
cp "$SOURCE/data/klmoran.bin" "$SOURCE/data/hi.dat" "$scratch/run/"

# Xvfb picks a free display and writes its number to fd 3. Servers starting at
# the same moment can race for one number and the loser exits, so it is
# started again. Without -noreset the server resets whenever its last client
# leaves (an xdotool call, a program that ended), and a program that connects
# during the reset is refused: SDL then falls back to no display at all.
start_xvfb() {
  for _ in $(seq 5); do
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" \
      >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      if [ -s "$scratch/display" ]; then
        export DISPLAY=":$(cat "$scratch/display")"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  fail "Xvfb did not start"
}

# A full table of ten entries of 1 point each, which every game enters.
low_table() {
  local name
  for name in Ada Ben Cleo Dan Eve Finn Gail Hal Iris Joe; do
    printf '%-20s1 00001\r\n' "$name"
  done >"$scratch/run/hi.dat"
}

# The program's environment: no sound device, settings of its own (in
# $scratch/config/kelmoran/kelmoran.conf), and the libraries that
# KELMORAN_TEST_PRELOAD names preloaded (see scripts/test.sh).
game_env=(SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$scratch/config"
  LD_PRELOAD="${KELMORAN_TEST_PRELOAD:-}")

# Waits up to 40 s (a loaded machine) for the program's window and gives it the
# focus; sets window. A window that SDL makes anew for GL (the renderer path)
# can vanish between the search and the focus: then the search starts again.
# Its title may say that it is paused, if it lost the pointer's focus before:
# the focus given here ends that pause.
find_window() {
  for _ in $(seq 200); do
    window="$(xdotool search --onlyvisible --name '^Kelmoran( - paused)?$' 2>/dev/null |
      head -n 1)" || true
    if [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null; then return 0; fi
    sleep 0.2
  done
  kill -0 "$game_pid" 2>/dev/null || fail "the program ended before its window appeared"
  fail "no window appeared, or it could not take the focus"
}

# The window's title, and a wait for a title that matches the pattern $1.
title() { xdotool getwindowname "$window"; }
expect_title() {
  for _ in $(seq 50); do
    # shellcheck disable=SC2053 # $1 is a pattern
    [[ "$(title)" == $1 ]] && return 0
    sleep 0.1
  done
  fail "the title is '$(title)', not '$1'"
}

# The window's comforts change what keys do around a game's end; the tests of
# the exact game turn them off, a test of a comfort empties this.
game_options=(--classic)

# Starts the program in the scratch directory: start_game [launcher...]
start_game() {
  (cd "$scratch/run" && exec env "${game_env[@]}" "$@" "$BINARY" --renderer "$RENDERER" \
    "${game_options[@]}" \
    >"$scratch/game-out.log" 2>"$scratch/game-err.log") &
  game_pid=$!
  find_window
}

# Becomes the program, in the scratch directory, on a terminal of its own
# (script(1)), so that a run-time error asks for a key; the terminal's text goes
# to LOG. Run it in a subshell or in the background: on_terminal LOG [ARGUMENT...]
on_terminal() {
  local log="$1"
  shift
  local command="exec env ${game_env[*]@Q} '$BINARY'"
  for argument in "$@"; do command+=" '$argument'"; done
  cd "$scratch/run" && exec script -qfec "$command" /dev/null >"$log" 2>&1 </dev/null
}

# Starts the program on a terminal with hi.dat missing, and waits until its
# report of the run-time error asks for a key; sets program to its process.
# start_error_prompt [ARGUMENT...]
start_error_prompt() {
  rm -f "$scratch/run/hi.dat"
  on_terminal "$scratch/terminal.log" --renderer "$RENDERER" "$@" &
  game_pid=$!
  find_window
  for _ in $(seq 100); do
    grep -q 'Hit any key to return to system' "$scratch/terminal.log" && break
    sleep 0.1
  done
  grep -q 'File not found in module KELMORAN at address ' "$scratch/terminal.log" ||
    fail "no report: $(cat "$scratch/terminal.log")"
  program="$(pgrep -P "$game_pid" -x kelmoran)" || fail "program not found"
}

# The picture of start_error_prompt's report, shot by a headless run on a
# terminal into headless.png.
shoot_error_report_headless() {
  rm -f "$scratch/run/hi.dat"
  printf 'wait 1\nshot %s\n' "$scratch/headless.png" >"$scratch/shot.txt"
  local status=0
  (on_terminal "$scratch/headless.log" --headless --script "$scratch/shot.txt") || status=$?
  [ "$status" -eq 1 ] || fail "headless: exit status $status, not the 1 of a run-time error"
}

# The number of pixels in which picture $1 differs from headless.png.
differ() { compare -metric AE "$1" "$scratch/headless.png" null: 2>&1 || true; }

# Waits up to $1 seconds for the program to end; sets game_status.
wait_for_end() {
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
      game_status=0
      wait "$game_pid" || game_status=$?
      game_pid=""
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end within $1 s"
}

# Waits up to $1 seconds for the name prompt: white text on text row 19, which
# is otherwise the dark background picture. The window shows the 320x200 screen
# at 960x720, so row 19 (pixels 144 ... 151) is window rows 518 ... 543.
wait_for_prompt() {
  local white
  for _ in $(seq $(($1 * 4))); do
    white="$(import -window "$window" png:- 2>/dev/null |
      convert - -crop 600x26+288+518 +repage -fx 'r>0.9&&g>0.9&&b>0.9' -format '%[fx:mean]' info:)" ||
      white=0
    if awk -v w="$white" 'BEGIN { exit !(w > 0.05) }'; then return 0; fi
    sleep 0.25
  done
  fail "no name prompt within $1 s"
}

# Enter ends the name entry, Escape in the attract display then ends the
# program, which must end with status 0; sets first to line 1 of hi.dat.
enter_name_and_quit() {
  xdotool key --delay 30 Return
  sleep 2
  # Without --classic the table's card shows after the entry: a key takes it
  # away, and goes no further.
  if [[ " ${game_args[*]-} " != *" --classic "* ]]; then
    xdotool key Escape
    sleep 0.5
  fi
  xdotool key Escape
  wait_for_end 30
  [ "$game_status" -eq 0 ] || fail "exit status $game_status"
  first="$(head -n 1 "$scratch/run/hi.dat")"
}

# The CPU time (user + system) of the program so far, in clock ticks.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}
