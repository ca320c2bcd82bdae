#!/usr/bin/env bash
# bench.sh - orlin-sheet against the decode floor and peer tools, in one run.
#
#   bench/bench.sh [CORPUS] [N...]
#
# CORPUS (default /tmp/bench-corpus) is made by ../shared/bench/corpus-gen.sh;
# the peers come from ../shared/bench/setup.sh. For each N (default 200) the
# first N photos of CORPUS/photos.list become one default 5 x 10 contact
# sheet (148-pixel thumbnails) made by:
#   floor       djpeg -scale 1/8 of every photo, one after another
#   floor-2p    the same in two processes
#   orlin       orlin-sheet, default settings
#   gm          GraphicsMagick montage with captions, with the -size decode hint
#   im          ImageMagick montage with captions and -define jpeg:size=296x296
#   vips        vipsthumbnail in two processes, then vips arrayjoin per page (no captions)
# Each is timed by GNU time: wall, CPU (user + system), peak resident memory,
# and its wall time as a ratio to the floor's.
#
# Environment: ORLIN_SHEET (the binary; default build/src/orlin-sheet),
# RUNS (repetitions, best wall time kept; default 1), ONLY (space-separated
# tool names to run), KEEP=1 to keep the output folder.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
CORPUS=${1:-/tmp/bench-corpus}
shift || true
COUNTS=("$@")
(( ${#COUNTS[@]} )) || COUNTS=(200)
ORLIN=${ORLIN_SHEET:-$root/build/src/orlin-sheet}
RUNS=${RUNS:-1}
ONLY=${ONLY:-floor floor-2p orlin gm im vips}

[[ -x $ORLIN ]] || { echo "bench: $ORLIN not built (run ./test.sh or cmake --build build)" >&2; exit 1; }
[[ -f $CORPUS/photos.list ]] || { echo "bench: no corpus at $CORPUS (bash ../shared/bench/corpus-gen.sh)" >&2; exit 1; }
for t in djpeg gm montage vipsthumbnail vips /usr/bin/time; do
  command -v "$t" >/dev/null || { echo "bench: missing $t (bash ../shared/bench/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/orlin-bench.XXXXXX)
[[ ${KEEP:-0} == 1 ]] || trap 'rm -rf "$work"' EXIT
font=$(fc-match -f '%{file}' 'DejaVu Sans')

# measure CMD...: "wall cpu peak_kb" of the best of RUNS.
source "$here/measure.sh"

run_tool() {
  local tool=$1 n=$2 list=$3
  case $tool in
    floor) measure bash -c 'while read -r f; do djpeg -scale 1/8 -outfile /dev/null "$f"; done' <"$list" ;;
    floor-2p) measure bash -c "xargs -d '\n' -P 2 -n 25 sh -c 'for f; do djpeg -scale 1/8 -outfile /dev/null \"\$f\"; done' sh" <"$list" ;;
    orlin) measure "$ORLIN" -q --overwrite -o "$work/out" -n sheet $(cat "$list") ;;
    gm) measure gm montage -size 296x296 -geometry 148x148+5+5 -tile 5x10 -font "$font" -pointsize 8 \
          -label '%f' $(cat "$list") "$work/out/gm_%d.jpg" ;;
    im) measure montage -define jpeg:size=296x296 -geometry 148x148+5+5 -tile 5x10 -font "$font" -pointsize 8 \
          -label '%f' $(cat "$list") "$work/out/im.jpg" ;;
    vips) measure bash -c "$vips_sheets" vips "$work/out" "$list" ;;
  esac
}

printf '%-9s %5s %8s %8s %9s %8s\n' tool photos wall_s cpu_s peak_MB x_floor
for n in "${COUNTS[@]}"; do
  list=$work/list_$n
  head -n "$n" "$CORPUS/photos.list" | sed "s|^|$CORPUS/photos/|" >"$list"
  floor_wall=""
  for tool in floor floor-2p orlin gm im vips; do
    [[ " $ONLY " == *" $tool "* ]] || continue
    read -r wall cpu peak < <(run_tool "$tool" "$n" "$list")
    [[ $tool == floor ]] && floor_wall=$wall
    ratio=-
    [[ -n $floor_wall ]] && ratio=$(awk -v a="$wall" -v b="$floor_wall" 'BEGIN { printf "%.2f", a / b }')
    printf '%-9s %5d %8s %8s %9.1f %8s\n' "$tool" "$n" "$wall" "$cpu" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$ratio"
  done
done
