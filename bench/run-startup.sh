#!/usr/bin/env bash
# Start-up time (exec to tray icon) and resident memory of a Release build.
#   bench/run-startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release --target inkfence bench_startup
exec tests/e2e/desktop-session.sh build-release/bench/bench_startup build-release/app/inkfence "${1:-9}"
