#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the fuzz
# targets (about 20 s each, one a core) with the speaker's threads under
# ThreadSanitizer beside them, then the suite of the build that play.sh makes
# and the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
# side by side.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

mapfile -t packages < <(control_packages)
install_missing "${packages[@]}"
# Some nodejs packages bring npm themselves.
command -v npm >/dev/null || install_missing npm

SANITIZE_BUILD="$REPO/build-sanitize"
THREAD_BUILD="$REPO/build-thread"

# Configures and builds one target of a sanitizer folder with clang, with
# these CMake options; the output is kept in a log shown only when it fails.
# Each library compiles as one translation unit: the least work, where no one
# rebuilds a file at a time.
sanitized_build() {
  local folder="$1" target="$2"
  shift 2
  as_owner mkdir -p "$folder"
  if ! { as_owner env CC=clang-16 CXX=clang++-16 cmake -S "$REPO" -B "$folder" -G Ninja \
    -DKELMORAN_TESTS=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 "$@" &&
    as_owner cmake --build "$folder" --target "$target"; } \
    >"$folder/build.log" 2>&1; then
    cat "$folder/build.log" >&2
    return 1
  fi
}

# The four builds at once; the fuzz targets live in the sanitizer folder.
sanitized_build "$SANITIZE_BUILD" all -DKELMORAN_SANITIZE=address,undefined -DKELMORAN_FUZZ=ON &
sanitize_pid=$!
sanitized_build "$THREAD_BUILD" kelmoran_thread_tests -DKELMORAN_SANITIZE=thread &
thread_pid=$!
configure -DKELMORAN_TESTS=ON -DKELMORAN_BENCH=ON -DKELMORAN_WEB_SITE="$REPO/build-web/site"
# The browser version takes its icons from build/'s desktop images, made first;
# then it and the driver of its tests, from the lock file, beside the rest of
# build/.
build --target desktop_images
{
  KELMORAN_DESKTOP_IMAGES="$BUILD/desktop" "$REPO/scripts/web.sh" --build
  as_owner npm ci --prefix "$REPO/tests/web" --no-audit --no-fund --loglevel=error
} &
web_pid=$!
build
wait "$web_pid"
wait "$sanitize_pid"
wait "$thread_pid"

# Sanitizer reports go to files, so that none is lost in a test's own output;
# any report fails the run, whatever the tests said. The folder is open to all,
# as some tests run the program as another user.
reports="$SANITIZE_BUILD/reports"
rm -rf "$reports"
mkdir -m 1777 "$reports"
sanitizer_env=(
  ASAN_OPTIONS="log_path=$reports/report:detect_stack_use_after_return=1:strict_init_order=1"
  UBSAN_OPTIONS="log_path=$reports/report:print_stacktrace=1"
  LSAN_OPTIONS="suppressions=$REPO/tests/lsan_system_libraries.supp:print_suppressions=0"
  TSAN_OPTIONS="log_path=$reports/report:halt_on_error=1:second_deadlock_stack=1"
  ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer || true)"
  # The leak check runs at exit, after SDL has unloaded Mesa; kept loaded, what
  # Mesa still holds stays reachable instead of turning into false leaks.
  KELMORAN_TEST_PRELOAD="libEGL_mesa.so.0 $(echo /usr/lib/*/dri/swrast_dri.so)"
)
status=0
# The fuzz targets first and on their own, one a core: each runs for a fixed
# time, so a shared core would cut its work short. The speaker's thread test
# mostly waits for its sound, so it runs beside them.
(cd "$THREAD_BUILD" && as_owner env "${sanitizer_env[@]}" ctest --output-on-failure \
  -L threads >"$THREAD_BUILD/ctest.log" 2>&1) &
thread_pid=$!
(cd "$SANITIZE_BUILD" && as_owner env "${sanitizer_env[@]}" ctest --output-on-failure \
  -L fuzz -j"$(nproc)") || status=$?
wait "$thread_pid" || status=$?
cat "$THREAD_BUILD/ctest.log"
# Then both suites at once, each with four slots more than there are cores:
# most of their time is window tests waiting for frames and sound, each taking
# two slots and about a third of a core. A window test reads real frames of a
# real X server in a given time, which a crowded machine can overrun: a test
# that fails is run once more, and fails the run only if it fails again (a
# sanitizer's report of the first run fails it all the same).
jobs=$(($(nproc) + 4))
(cd "$BUILD" && as_owner ctest --output-on-failure --repeat until-pass:2 -j"$jobs" \
  >"$BUILD/ctest.log" 2>&1) &
plain_pid=$!
(cd "$SANITIZE_BUILD" && as_owner env "${sanitizer_env[@]}" ctest --output-on-failure \
  --repeat until-pass:2 -LE fuzz -j"$jobs") || status=$?
wait "$plain_pid" || status=$?
cat "$BUILD/ctest.log"
# On request, every commit since a base builds and passes the unit tests too.
if [ -n "${KELMORAN_CHECK_COMMITS:-}" ]; then
  as_owner "$REPO/scripts/check-commits.sh" "$KELMORAN_CHECK_COMMITS" || status=$?
fi
for report in "$reports"/*; do
  [ -e "$report" ] || continue
  echo "--- sanitizer report $report" >&2
  cat "$report" >&2
  status=1
done
exit "$status"
