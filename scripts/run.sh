#!/usr/bin/env bash
# Builds the application and starts it; arguments are passed on to zendral.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENDRAL_TESTS=OFF -DZENDRAL_BENCH=OFF >/dev/null
cmake --build "$build" --target zendral
if [ $# -eq 0 ]; then set -- --version; fi
exec "$build/apps/zendral/zendral" "$@"
