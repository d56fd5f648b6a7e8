#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (default: build). SANITIZE=1 builds with ASan and UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
sanitize=OFF; [ "${SANITIZE:-0}" = 1 ] && sanitize=ON
bench=ON; [ "${SANITIZE:-0}" = 1 ] && bench=OFF
cmake -S "$root" -B "$build" -DQUORVEX_SANITIZE=$sanitize -DQUORVEX_BENCH=$bench >/dev/null
cmake --build "$build" -j "$(nproc)"
