#!/usr/bin/env bash
# Builds the application and starts it with the sample drawing; arguments, when
# given, are passed to zendral in place of --sample.
set -euo pipefail
cd "$(dirname "$0")/.."

# Without a display the window cannot open: say how to start it on a virtual
# one before building anything. Printing the version or the help needs no
# display.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    needs_display=1
    for arg in "$@"; do
        case "$arg" in
        -V | --version | -h | --help) needs_display=0 ;;
        esac
    done
    if [ "$needs_display" = 1 ]; then
        echo "No display here. To run the application on a virtual display:" >&2
        printf '    xvfb-run -a bash scripts/run.sh' >&2
        if [ $# -gt 0 ]; then printf ' %q' "$@" >&2; fi
        printf '\n' >&2
        exit 1
    fi
fi

bash scripts/install-deps.sh

build=build/release
# The same unity batches as the test build: a full build takes a fraction of
# the time, and every source compiles on its own as well
# (scripts/check-standalone.sh), so the batches hide nothing.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENDRAL_TESTS=OFF -DZENDRAL_BENCH=OFF \
    -DZENDRAL_UNITY=ON >/dev/null
cmake --build "$build" --target zendral
if [ $# -eq 0 ]; then set -- --sample; fi
exec "$build/apps/zendral/zendral" "$@"
