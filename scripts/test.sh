#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test through CTest. CI runs exactly this, so a build here fills
# the compiler cache that CI's fresh checkout then hits.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# The compiler cache keys paths inside the checkout relative to it and leaves
# the working folder out of the key, so any checkout of the same tree hits
# what another one compiled.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

build=build/test

start=$(date +%s)
# Warnings are errors here and in CI alike: the same flags on both sides keep
# the cache shared.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DZENDRAL_SANITIZE=ON -DZENDRAL_WERROR=ON -DZENDRAL_UNITY=ON >/dev/null
cmake --build "$build"
built=$(date +%s)

# The leak check's record of the dynamic thread-local storage of libraries
# loaded at run time (the GL driver's) goes stale when the C library moves a
# thread's table of them, and the check's thread then reads it and dies with
# "Tracer caught signal 11" now and then at a window's end. Those libraries'
# leaks are suppressed anyway; ours live in static thread-local storage,
# which is still scanned.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
# A test that hangs fails at the time limit with its name, rather than
# holding the run until CI gives up on it without saying which.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900 || status=$?
done_at=$(date +%s)

echo "build took $((built - start)) s, tests took $((done_at - built)) s"
exit "$status"
