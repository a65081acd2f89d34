#!/usr/bin/env bash
# Builds the application and starts it with the sample drawing; arguments, when
# given, are passed to zendral in place of --sample.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENDRAL_TESTS=OFF -DZENDRAL_BENCH=OFF >/dev/null
cmake --build "$build" --target zendral
if [ $# -eq 0 ]; then set -- --sample; fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    case "$1" in
    -V | --version) ;;
    *)
        echo "No display here. To run the application on a virtual display:" >&2
        echo "    xvfb-run -a bash scripts/run.sh $*" >&2
        ;;
    esac
fi
exec "$build/apps/zendral/zendral" "$@"
