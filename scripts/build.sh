#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (default: build). SANITIZE=1 builds with ASan and UBSan.
# CC and CXX, when set, choose the compilers (a build folder made with others is configured anew).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
sanitize=OFF; [ "${SANITIZE:-0}" = 1 ] && sanitize=ON
bench=ON; [ "${SANITIZE:-0}" = 1 ] && bench=OFF
compilers=()
[ -n "${CC:-}" ] && compilers+=("-DCMAKE_C_COMPILER=$CC")
[ -n "${CXX:-}" ] && compilers+=("-DCMAKE_CXX_COMPILER=$CXX")
cmake -S "$root" -B "$build" "${compilers[@]}" -DQUORVEX_SANITIZE=$sanitize -DQUORVEX_BENCH=$bench >/dev/null
cmake --build "$build" -j "$(nproc)"
