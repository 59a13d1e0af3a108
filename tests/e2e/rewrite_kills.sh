#!/usr/bin/env bash
# SIGKILL at each system call of a qualifying game, one run per call, from the
# first access to hi.dat to the exit: after every kill hi.dat is the whole old
# table or the whole new one, and the next run leaves no new file behind.
# Both ways of the rewrite: by rename, and in place (hi.dat with a second name).
source "$(dirname "$0")/rewrite_common.bash"
# LeakSanitizer does not run under a tracer.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Kills run side by side, each in a directory of its own.
readonly JOBS=4

qualifying_script Killer >"$scratch/game.txt"
# play TRACE [tracer arguments...]: the game in $run under strace. The shell in
# between takes the news of the kill, so that it is not printed.
play() {
  local trace="$1"
  shift
  (
    cd "$run"
    strace -qq --seccomp-bpf -o "$trace" "$@" "$BINARY" --headless \
      --script "$scratch/game.txt" >/dev/null
    exit $?
  ) 2>/dev/null
}

# prepare WAY: the old table in $run, with a second name for a rewrite in place.
prepare() {
  cp "$scratch/old.dat" "$run/hi.dat"
  rm -f "$run.second"
  if [ "$1" = in-place ]; then ln "$run/hi.dat" "$run.second"; fi
}

# kill_at WAY NAME NUMBER: the game killed at the NUMBERth call of NAME, in a
# directory of its own; writes which table it left into its .result file.
kill_at() {
  local way="$1" name="$2" number="$3" status=0 kept
  run="$scratch/$way-$name-$number"
  mkdir "$run"
  cp "$scratch/run/klmoran.bin" "$run/"
  prepare "$way"
  play /dev/null -e trace="$name" -e inject="$name:signal=KILL:when=$number" || status=$?
  [ "$status" -eq 137 ] || fail "$way: $name #$number: status $status, not killed"
  if cmp -s "$run/hi.dat" "$scratch/old.dat"; then
    kept=old
  elif cmp -s "$run/hi.dat" "$scratch/new.dat"; then
    kept=new
  else
    fail "$way: killed at $name #$number, hi.dat is neither table: $(cat -A "$run/hi.dat")"
  fi
  if [ "$way" = in-place ]; then
    cmp -s "$run/hi.dat" "$run.second" || fail "$way: $name #$number split the links"
  fi
  (cd "$run" && "$BINARY" --headless --script "$scratch/start.txt" >/dev/null) ||
    fail "$way: the run after a kill at $name #$number failed"
  [ -z "$(leftovers)" ] || fail "$way: after a kill at $name #$number: $(leftovers) is left"
  cmp -s "$run/hi.dat" "$scratch/$kept.dat" || fail "$way: the next run changed hi.dat"
  echo "$kept" >"$run.result"
}

for way in rename in-place; do
  prepare "$way"
  play "$scratch/trace" || fail "$way: the game without a kill ended with status $?"
  cp "$run/hi.dat" "$scratch/new.dat"
  grep -q '^Killer  ' "$scratch/new.dat" || fail "$way: the name is not in the new table"
  # Every call from the first that names hi.dat, as NAME and its number among
  # the calls of that name since the start. Not getrandom: the C library's
  # name maker for the new file calls it none, one or two times, by chance, so
  # its number does not name the same call in the next run.
  mapfile -t calls < <(awk -F'(' '/^[a-z_0-9]+\(/ && $1 != "getrandom" {
      count[$1]++
      if (!started && index($0, "\"hi.dat\"")) started = 1
      if (started) print $1, count[$1]
    }' "$scratch/trace")
  [ "${#calls[@]}" -gt 20 ] || fail "$way: only ${#calls[@]} calls traced"
  for call in "${calls[@]}"; do
    read -r name number <<<"$call"
    kill_at "$way" "$name" "$number" &
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || exit 1; done
  done
  while [ -n "$(jobs -rp)" ]; do wait -n || exit 1; done
  kept_old="$(cat "$scratch/$way"-*.result | grep -c old || true)"
  kept_new="$(cat "$scratch/$way"-*.result | grep -c new || true)"
  [ $((kept_old + kept_new)) -eq "${#calls[@]}" ] || fail "$way: a kill left no result"
  [ "$kept_old" -gt 0 ] && [ "$kept_new" -gt 0 ] ||
    fail "$way: $kept_old kills kept the old table, $kept_new the new one"
  echo "$way: ${#calls[@]} kills, $kept_old kept the old table, $kept_new the new one"
done
