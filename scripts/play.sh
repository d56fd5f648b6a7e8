#!/usr/bin/env bash
# Sets up, builds and starts the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: Quorvex needs a window. Run it from a desktop session, or under a" >&2
  echo "virtual display: apt-get install xvfb && xvfb-run -a scripts/play.sh" >&2
  exit 1
fi
# Asset ids are paths relative to the working directory.
cd "$build/assets"
exec "$build/game/quorvex"
