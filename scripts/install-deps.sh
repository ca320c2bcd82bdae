#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# and only those that are missing: on a machine that has them all it does
# nothing and needs no network.
#   scripts/install-deps.sh          what the build and the tests need
#   scripts/install-deps.sh --fuzz   that and clang with libFuzzer (fuzz/run.sh)
#   scripts/install-deps.sh --icons  that and the SVG renderer (scripts/render-icons.sh)
#   scripts/install-deps.sh --bench  that and the benchmarks' peers and encoders (bench/)
set -euo pipefail

packages=(
  # toolchain
  g++ make cmake pkg-config
  # Qt 6 (Core, Gui, Widgets, Concurrent) and the GL headers its CMake files ask for
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # image libraries
  libjpeg62-turbo-dev libpng-dev libtiff-dev libgif-dev libopenjp2-7-dev
  libheif-dev libwebp-dev libraw-dev
  # tests: GoogleTest; a real X server, a key sender and a screenshot tool for the window smoke test
  libgtest-dev xvfb xauth xdotool imagemagick
  # tests: reading the PDF pages back (pdfinfo, pdftotext, pdftoppm)
  poppler-utils
  # fonts the pages are drawn in: a metric twin of Arial, and a sans fallback
  fonts-liberation2 fonts-dejavu-core
  # packaging: the Debian package's dependencies (dpkg-shlibdeps), and the
  # checks of the installed files: desktop entry, metainfo, manual pages
  dpkg-dev desktop-file-utils appstream groff-base
)

updated=0
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if (( ${#missing[@]} == 0 )); then
    return 0
  fi
  echo "install-deps: installing ${missing[*]}"
  local SUDO=()
  if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
  if (( ! updated )); then
    "${SUDO[@]}" apt-get update -qq
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Only for fuzzing (fuzz/run.sh), never part of the normal install: clang,
# and the package of its runtime libraries that holds libFuzzer
# (libclang_rt.fuzzer), named after clang's major version.
install_fuzz_tools() {
  install_missing clang
  local major
  major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
  install_missing "libclang-rt-${major}-dev"
}

install_missing "${packages[@]}"
case ${1:-} in
  --fuzz) install_fuzz_tools ;;
  --icons) install_missing librsvg2-bin ;;
  --bench) install_missing hyperfine libvips-tools libheif-examples webp ;;
esac
