#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Quick when all are there.
#   scripts/setup.sh        everything: build, tests, benchmarks, the sanitizer build, display tests
#   scripts/setup.sh game   only what building and playing the game needs
# The display tests run real windows on a virtual X server (Xvfb), both presentation paths
# included (Mesa's GL for the renderer); bench/window_usage.sh moves the pointer with xdotool.
# xvfb-run, which the game names when it finds no display, needs xauth.
set -euo pipefail

game=(
  build-essential cmake pkg-config
  libsdl2-dev libcairo2-dev libpixman-1-dev libfreetype-dev libpng-dev libtinyxml2-dev
  fonts-dotgothic16 fonts-misaki
)
tests=(
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth xdotool libx11-dev libgl1-mesa-dri
)
case "${1:-all}" in
  game) packages=("${game[@]}") ;;
  all) packages=("${game[@]}" "${tests[@]}") ;;
  *) echo "usage: $0 [game]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "These packages are missing: ${missing[*]}" >&2
  echo "Install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
