#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and runs with. Quick when all are there.
# The display tests run real windows on a virtual X server (Xvfb), both presentation paths
# included (Mesa's GL for the renderer); bench/window_usage.sh moves the pointer with xdotool.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libcairo2-dev libpixman-1-dev libfreetype-dev libtinyxml2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  clang-14 libclang-rt-14-dev
  fonts-dotgothic16 fonts-misaki
  xvfb xdotool libx11-dev libgl1-mesa-dri
)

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
