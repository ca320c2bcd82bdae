#!/usr/bin/env bash
# formats-bench.sh - orlin-sheet on today's photo formats, against vips and
# against full-size decoding, in one run.
#
#   bench/formats-bench.sh [CORPUS] [N]
#
# The first N (default 50) photos of CORPUS (default /tmp/bench-corpus, made
# by ../shared/bench/corpus-gen.sh) are converted once, and kept in
# CORPUS/converted/, to HEIC with heif-enc (quality 50, libheif's examples)
# and to WebP with cwebp (quality 80). For each format one default 5 x 10
# contact sheet (148-pixel thumbnails) is made by:
#   full     vips avg of every file, one after another: each decoded whole
#   vips     vipsthumbnail in two processes, then vips arrayjoin per page (no captions)
#   orlin    orlin-sheet, default settings, captions drawn
# Then camera RAW: orlin-make-dng (bench/make_dng.cpp) writes N real-size
# DNG files (6000 x 4000 Bayer mosaic) from the same photos, once with a
# full-size preview JPEG and once without, and orlin-sheet makes a sheet of
# each: the time per image with the embedded preview against a RAW decode.
#
# Each is timed by GNU time (wall, CPU, peak resident memory); x_best is
# orlin's wall time over the faster of full and vips.
#
# Environment: BUILD (default build), RUNS (best of; default 1), KEEP=1
# keeps the output folder. Peers: scripts/install-deps.sh --bench.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
CORPUS=${1:-/tmp/bench-corpus}
N=${2:-50}
BUILD=${BUILD:-$root/build}
ORLIN=$BUILD/src/orlin-sheet
MAKE_DNG=$BUILD/bench/orlin-make-dng
RUNS=${RUNS:-1}

[[ -x $ORLIN ]] || { echo "bench: $ORLIN not built (run ./test.sh or cmake --build build)" >&2; exit 1; }
[[ -f $CORPUS/photos.list ]] || { echo "bench: no corpus at $CORPUS (bash ../shared/bench/corpus-gen.sh)" >&2; exit 1; }
for t in heif-enc cwebp vips vipsthumbnail /usr/bin/time; do
  command -v "$t" >/dev/null || { echo "bench: missing $t (scripts/install-deps.sh --bench)" >&2; exit 1; }
done
cmake --build "$BUILD" --target orlin-make-dng >/dev/null

work=$(mktemp -d /tmp/orlin-formats-bench.XXXXXX)
[[ ${KEEP:-0} == 1 ]] || trap 'rm -rf "$work"' EXIT

# ---- Conversion, once per corpus ------------------------------------------
converted=$CORPUS/converted
mkdir -p "$converted/heic" "$converted/webp" "$converted/dng-preview" "$converted/dng-raw"
photos=$(head -n "$N" "$CORPUS/photos.list")
convert_one() {
  local kind=$1 name=$2 source=$CORPUS/photos/$2 stem=${2%.*}
  case $kind in
    heic) [[ -s $converted/heic/$stem.heic ]] || heif-enc -q 50 -o "$converted/heic/$stem.heic" "$source" >/dev/null ;;
    webp) [[ -s $converted/webp/$stem.webp ]] || cwebp -quiet -q 80 "$source" -o "$converted/webp/$stem.webp" ;;
    dng)
      [[ -s $converted/dng-preview/$stem.dng ]] || "$MAKE_DNG" --preview "$source" "$converted/dng-preview/$stem.dng"
      [[ -s $converted/dng-raw/$stem.dng ]] || "$MAKE_DNG" "$source" "$converted/dng-raw/$stem.dng" ;;
  esac
}
export -f convert_one
export CORPUS converted MAKE_DNG
for kind in heic webp dng; do
  echo "bench: converting $N photos to $kind (kept in $converted)" >&2
  xargs -d '\n' -P 2 -I{} bash -c 'convert_one "$0" "$1"' "$kind" {} <<<"$photos"
done

# ---- Timing ---------------------------------------------------------------
# measure CMD...: "wall cpu peak_kb" of the best of RUNS.
source "$here/measure.sh"

run_tool() {
  local tool=$1 list=$2
  case $tool in
    full) measure bash -c 'while read -r f; do vips avg "$f" >/dev/null; done' <"$list" ;;
    vips) measure bash -c "$vips_sheets" vips "$work/out" "$list" ;;
    orlin) measure "$ORLIN" -q --overwrite -o "$work/out" -n sheet $(cat "$list") ;;
  esac
}

row() {  # format tool wall cpu peak_kb ratio
  printf '%-12s %-6s %5d %8s %8s %9.1f %8s\n' "$1" "$2" "$N" "$3" "$4" "$(awk -v k="$5" 'BEGIN { print k / 1024 }')" "$6"
}

printf '%-12s %-6s %5s %8s %8s %9s %8s\n' format tool files wall_s cpu_s peak_MB x_best
for format in heic webp; do
  list=$work/list_$format
  find "$converted/$format" -name "*.$format" | sort | head -n "$N" >"$list"
  best=""
  for tool in full vips orlin; do
    read -r wall cpu peak < <(run_tool "$tool" "$list")
    ratio=-
    if [[ $tool == orlin ]]; then
      ratio=$(awk -v a="$wall" -v b="$best" 'BEGIN { printf "%.2f", a / b }')
    elif [[ -z $best ]] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$wall
    fi
    row "$format" "$tool" "$wall" "$cpu" "$peak" "$ratio"
  done
done

echo
printf '%-12s %8s %8s %9s %12s\n' raw wall_s cpu_s peak_MB ms_per_image
for kind in dng-preview dng-raw; do
  list=$work/list_$kind
  find "$converted/$kind" -name '*.dng' | sort | head -n "$N" >"$list"
  read -r wall cpu peak < <(run_tool orlin "$list")
  printf '%-12s %8s %8s %9.1f %12.0f\n' "$kind" "$wall" "$cpu" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" \
    "$(awk -v w="$wall" -v n="$(wc -l <"$list")" 'BEGIN { print w * 1000 / n }')"
done
