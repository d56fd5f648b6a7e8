#!/usr/bin/env bash
# Sets up, builds and starts the game: the game and its assets only, so the first window does not
# wait for the tests and benchmarks (scripts/test.sh builds those into the same folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "No display found: Quorvex needs a window. Run it from a desktop session, or under a" >&2
  echo "virtual display: apt-get install xvfb xauth && xvfb-run -a scripts/play.sh" >&2
  exit 1
fi
"$root/scripts/setup.sh" game
# A new build folder leaves the tests and benchmarks out, so it needs none of their packages; a
# folder that scripts/test.sh made keeps them and only builds the game here.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DQUORVEX_TESTS=OFF -DQUORVEX_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target quorvex -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# The game keeps its high score in the working directory: here, where it always was.
cd "$build/assets"
exec "$build/game/quorvex"
