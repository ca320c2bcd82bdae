#!/usr/bin/env bash
# Renders the program's icon, packaging/icons/orlin-contact-sheet.svg, to
# the PNGs beside it (orlin-contact-sheet-<side>.png), one for each side
# CMakeLists.txt names in ORLIN_ICON_SIZES. Run it after editing the SVG and
# commit the PNGs with it: the build installs and compiles them in as they
# are, so it needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --icons

read -r -a sides <<<"$(sed -n 's/^set(ORLIN_ICON_SIZES \(.*\))$/\1/p' CMakeLists.txt)"
if (( ${#sides[@]} == 0 )); then
  echo "render-icons: no ORLIN_ICON_SIZES line in CMakeLists.txt" >&2
  exit 1
fi
icons=packaging/icons
for side in "${sides[@]}"; do
  rsvg-convert --width "$side" --height "$side" --output "$icons/orlin-contact-sheet-$side.png" \
    "$icons/orlin-contact-sheet.svg"
  echo "$icons/orlin-contact-sheet-$side.png"
done
