#!/usr/bin/env bash
# Configures and builds everything, tests included, into $BUILD_DIR (default: build).
# SANITIZE=1 builds with ASan and UBSan; CC and CXX, when set, choose the compilers (a build folder
# made with others is configured anew). PRESET=<name> builds with a configure preset of
# CMakePresets.json instead, into the preset's folder. CMAKE_BUILD_PARALLEL_LEVEL, when set, caps
# the parallel jobs (default: one per processor). LINE_DEBUG_INFO=1 keeps only line numbers as
# debug information (QUORVEX_LINE_DEBUG_INFO): a quicker build, as CI makes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
lines=OFF; [ "${LINE_DEBUG_INFO:-0}" = 1 ] && lines=ON
if [ -n "${PRESET:-}" ]; then
  cd "$root"
  cmake --preset "$PRESET" -DQUORVEX_LINE_DEBUG_INFO=$lines >/dev/null
  cmake --build --preset "$PRESET" -j "$jobs"
  exit 0
fi
build="${BUILD_DIR:-$root/build}"
sanitize=OFF; [ "${SANITIZE:-0}" = 1 ] && sanitize=ON
bench=ON; [ "${SANITIZE:-0}" = 1 ] && bench=OFF
compilers=()
[ -n "${CC:-}" ] && compilers+=("-DCMAKE_C_COMPILER=$CC")
[ -n "${CXX:-}" ] && compilers+=("-DCMAKE_CXX_COMPILER=$CXX")
cmake -S "$root" -B "$build" "${compilers[@]}" -DQUORVEX_TESTS=ON -DQUORVEX_SANITIZE=$sanitize \
  -DQUORVEX_BENCH=$bench -DQUORVEX_LINE_DEBUG_INFO=$lines >/dev/null
cmake --build "$build" -j "$jobs"
