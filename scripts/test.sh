#!/usr/bin/env bash
# Sets up, builds and runs every test (see build.sh for BUILD_DIR, SANITIZE and PRESET).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
if [ -n "${PRESET:-}" ]; then
  cd "$root"
  ctest --preset "$PRESET" -j "$(nproc)"
else
  ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)"
fi
