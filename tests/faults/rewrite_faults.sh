#!/usr/bin/env bash
# rewrite_faults.sh BINARY SOURCE SHIM: a qualifying game whose rewrite of
# hi.dat meets an error at one of its system calls (injected by strace), or
# writes that go short (the preloaded SHIM): each gives its message and exit
# status 1 and leaves the old table whole, with no new file left behind; by
# rename, and in place (hi.dat with a second name).
source "$(dirname "$0")/../e2e/rewrite_common.bash"
SHIM="$(realpath "$3")"
# LeakSanitizer does not run under a tracer.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

qualifying_script Faulty >"$scratch/game.txt"
# play [command...]: the game, run through the command; sets status and out.
play() {
  status=0
  (cd "$run" && "$@" "$BINARY" --headless --script "$scratch/game.txt" >"$scratch/out") ||
    status=$?
  out="$(tr -d '\r' <"$scratch/out")"
}
# prepare WAY: the old table, with a second name for a rewrite in place.
prepare() {
  cp "$scratch/old.dat" "$run/hi.dat"
  rm -f "$scratch/second"
  if [ "$1" = in-place ]; then ln "$run/hi.dat" "$scratch/second"; fi
}
# check WHAT WAY STATUS TABLE [MESSAGE]: the outcome of the last play.
check() {
  [ "$status" -eq "$3" ] || fail "$1 ($2): status $status, not $3: $out"
  if [ -n "${5:-}" ]; then
    [[ "$out" == *"$5 in module KELMORAN at address "* ]] || fail "$1 ($2): said: $out"
  else
    [ -z "$out" ] || fail "$1 ($2): said: $out"
  fi
  cmp -s "$run/hi.dat" "$scratch/$4.dat" || fail "$1 ($2): hi.dat is not the $4 table"
  if [ "$2" = in-place ]; then
    cmp -s "$run/hi.dat" "$scratch/second" || fail "$1 ($2): the second name was split off"
  fi
  [ -z "$(leftovers)" ] || fail "$1 ($2): $(leftovers) is left"
}

# The calls of an undisturbed rewrite, each way, and the table it writes.
for way in rename in-place; do
  prepare "$way"
  play strace -qq -o "$scratch/$way.trace"
  [ "$status" -eq 0 ] || fail "$way: the undisturbed game ended with status $status: $out"
  cp "$run/hi.dat" "$scratch/new-$way.dat"
done
cmp -s "$scratch/new-rename.dat" "$scratch/new-in-place.dat" || fail "the two ways differ"
cp "$scratch/new-rename.dat" "$scratch/new.dat"

# way, call, the error, the message, and the call in the trace: the first
# line that matches the pattern at or after the first that matches the start
# (by default the open of hi.dat for the rewrite).
rewrite_start='^openat\(AT_FDCWD, "hi.dat", O_RDWR'
cases=(
  "rename;open;EROFS;Path/File access error;$rewrite_start;$rewrite_start"
  "rename;lock;EAGAIN;Permission denied;^fcntl\(.*F_WRLCK;$rewrite_start"
  "rename;create;EACCES;Path/File access error;O_CREAT\|O_EXCL;$rewrite_start"
  "rename;create;EMFILE;Too many files;O_CREAT\|O_EXCL;$rewrite_start"
  "rename;create;EDQUOT;Disk full;O_CREAT\|O_EXCL;$rewrite_start"
  "rename;fchmod;EPERM;Path/File access error;^fchmod\(;$rewrite_start"
  "rename;write;EIO;Path/File access error;^write\(.*\"Faulty;$rewrite_start"
  "rename;write;ENOSPC;Disk full;^write\(.*\"Faulty;$rewrite_start"
  "rename;fsync;EIO;Path/File access error;^fsync\(;$rewrite_start"
  "rename;close;EIO;Path/File access error;^close\(;^fsync\("
  "rename;rename;EXDEV;Path/File access error;^rename\(;$rewrite_start"
  "rename;rename;ENOSPC;Disk full;^rename\(;$rewrite_start"
  "in-place;open;EROFS;Path/File access error;$rewrite_start;$rewrite_start"
  "in-place;lock;EAGAIN;Permission denied;^fcntl\(.*F_WRLCK;$rewrite_start"
  "in-place;claim;ENOSPC;Disk full;^fallocate\(;$rewrite_start"
  "in-place;write;EIO;Path/File access error;^write\(.*\"Faulty;$rewrite_start"
  "in-place;write;ENOSPC;Disk full;^write\(.*\"Faulty;$rewrite_start"
  "in-place;truncate;EIO;Path/File access error;^ftruncate\(;$rewrite_start"
  "in-place;fsync;EIO;Path/File access error;^fsync\(;$rewrite_start"
)
for case in "${cases[@]}"; do
  IFS=';' read -r way what error message pattern start <<<"$case"
  # The system call's name, and its number among the calls of that name.
  read -r name number < <(PATTERN="$pattern" START="$start" awk -F'(' '
    /^[a-z_0-9]+\(/ {
      count[$1]++
      if (!started && $0 ~ ENVIRON["START"]) started = 1
      if (started && $0 ~ ENVIRON["PATTERN"]) { print $1, count[$1]; exit }
    }' "$scratch/$way.trace") || true
  [ -n "${name:-}" ] || fail "$what ($way): no call matches $pattern"
  prepare "$way"
  play strace -qq -o /dev/null -e trace="$name" -e inject="$name:error=$error:when=$number"
  check "$error at $what" "$way" 1 old "$message"
  unset name number
done

# Writes that go short: one byte at a time, which the rewrite takes in its
# stride; and half of the first write, then a full disk.
table_bytes="$(stat -c %s "$scratch/new.dat")"
for way in rename in-place; do
  prepare "$way"
  play strace -qq -o "$scratch/one-byte.trace" -e trace=write \
    env LD_PRELOAD="$SHIM${LD_PRELOAD:+ $LD_PRELOAD}" KELMORAN_SHORT_WRITES=one-byte
  check "one-byte writes" "$way" 0 new
  writes="$(grep -c '^write(.*, 1) *= 1$' "$scratch/one-byte.trace")"
  [ "$writes" -ge "$table_bytes" ] || fail "one-byte writes ($way): only $writes writes of one byte"
done
prepare rename
play env LD_PRELOAD="$SHIM${LD_PRELOAD:+ $LD_PRELOAD}" KELMORAN_SHORT_WRITES=then-full
check "a short write, then a full disk" rename 1 old "Disk full"
echo "rewrite_faults: ${#cases[@]} injected errors and 3 runs of short writes"
