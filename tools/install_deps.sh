#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need.
# Safe to run again: packages already present are left alone and the
# package lists are only refreshed when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libboost-dev zlib1g-dev libpng-dev libjpeg-dev
  libvorbisidec-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra libopenjp2-7-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  libvorbis-dev libboost-serialization-dev xvfb x11-utils xfonts-base python3
  libmpg123-dev libxmp-dev libmp3lame-dev libx11-dev libxss-dev
  xdotool lld openbox
)

# --list prints the packages and installs nothing (tools/check_deps.sh).
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
