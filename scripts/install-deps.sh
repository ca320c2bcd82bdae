#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# and only those that are missing: on a machine that has them all it does
# nothing and needs no network.
set -euo pipefail

packages=(
  # toolchain
  g++ make cmake pkg-config
  # Qt 6 (Core, Gui, Widgets, Concurrent) and the GL headers its CMake files ask for
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # image libraries
  libjpeg62-turbo-dev libpng-dev libtiff-dev libgif-dev libopenjp2-7-dev
  # tests: GoogleTest; a real X server, a key sender and a screenshot tool for the window smoke test
  libgtest-dev xvfb xauth xdotool imagemagick
  # fonts the pages are drawn in: a metric twin of Arial, and a sans fallback
  fonts-liberation2 fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if (( ${#missing[@]} == 0 )); then
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
SUDO=()
if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
