#!/usr/bin/env bash
# preview-bench.sh - the enlarged preview window, off screen, in one run.
#
#   bench/preview-bench.sh [CORPUS] [N]
#
# CORPUS (default /tmp/bench-corpus) is made by ../shared/bench/corpus-gen.sh;
# N (default 200) photos of CORPUS/photos.list are shown in the main window's
# file list (as links in a work folder) and the preview window (1000 x 700)
# is opened on the first. Each figure is taken for the window as it is
# ("view": decoded at the scale that covers the view) and with
# setAlwaysDecodeFullSize(true) ("full-size", a plain viewer):
#   paced   one mnuNext every PACE ms (default 500) to the last photo: time
#           from the trigger to imageShown(), median and 95th percentile;
#           peak resident memory of the whole process (GNU time)
#   fast    the next step as soon as the picture shows: total from the click
#           that opens the window to the last picture shown, and per picture;
#           peak memory. Also "view-nopane": the same with the main window's
#           small preview pane under the file list turned off (--no-pane),
#           which otherwise decodes every selected photo a second time
#   djpeg   the same photos decoded one after another by djpeg -scale 1/4
#           (the scale that covers the view) and at full size, timed by GNU
#           time, in the same run: the plain decode a step is compared with;
#           "loader" is the program's own loader doing the same at the
#           view's scale on one thread (orlin-preview-bench decode)
#   large   a 48-megapixel JPEG (one photo tiled 2 x 2 by the program's own
#           encoder) opened OPENS times (default 5) from the file list,
#           popLargePreViewClick to imageShown(); the window is closed and
#           another photo shown in between so the cache does not answer
# Every figure is the median of RUNS runs (default 3); others_cpu is the CPU
# time the rest of the machine used meanwhile (from /proc/stat), which tells
# a run that shared the cores.
#
# Environment: BUILD (default build), PREVIEW_BENCH (the binary; default
# under BUILD), RUNS, PACE, OPENS, ONLY (a subset of "paced fast large"),
# KEEP=1 to keep the work folder. Build the program with
#   cmake --build BUILD --target orlin-preview-bench
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
CORPUS=${1:-/tmp/bench-corpus}
N=${2:-200}
BUILD=${BUILD:-$root/build}
BENCH=${PREVIEW_BENCH:-$BUILD/bench/orlin-preview-bench}
RUNS=${RUNS:-3}
PACE=${PACE:-500}
OPENS=${OPENS:-5}
ONLY=${ONLY:-paced fast large}

[[ -x $BENCH ]] || { echo "preview-bench: $BENCH not built (cmake --build $BUILD --target orlin-preview-bench)" >&2; exit 1; }
[[ -f $CORPUS/photos.list ]] || { echo "preview-bench: no corpus at $CORPUS (bash ../shared/bench/corpus-gen.sh)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "preview-bench: missing GNU time" >&2; exit 1; }
command -v djpeg >/dev/null || { echo "preview-bench: missing djpeg (libjpeg-turbo-progs)" >&2; exit 1; }

work=$(mktemp -d /tmp/orlin-preview-bench.XXXXXX)
[[ ${KEEP:-0} == 1 ]] || trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

mapfile -t names < <(head -n "$N" "$CORPUS/photos.list")
(( ${#names[@]} == N )) || { echo "preview-bench: the corpus has fewer than $N photos" >&2; exit 1; }
mkdir -p "$work/photos"
for name in "${names[@]}"; do ln -s "$CORPUS/photos/$name" "$work/photos/$name"; done
mapfile -t photos < <(printf '%s\n' "${names[@]}" | sed "s|^|$CORPUS/photos/|")
cat "${photos[@]}" >/dev/null  # all from the page cache, whichever runs first

# Busy CPU seconds of the whole machine so far (all cores).
busy() { awk '/^cpu / { printf "%.2f", ($2 + $3 + $4 + $7 + $8 + $9) / 100 }' /proc/stat; }

# timed NAME COMMAND...: runs it under GNU time; appends
# "wall cpu peak_kb others_cpu" to $work/NAME.time and the program's last
# line of standard output to $work/NAME.out.
timed() {
  local name=$1 before after
  shift
  before=$(busy)
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr" ||
    { echo "preview-bench: failed: $*" >&2; tail -n 20 "$work/stderr" >&2; exit 1; }
  after=$(busy)
  tail -n 1 "$work/time" | awk -v b="$before" -v a="$after" \
    '{ o = a - b - $2 - $3; if (o < 0) o = 0; printf "%.2f %.2f %d %.2f\n", $1, $2 + $3, $4, o }' >>"$work/$name.time"
  tail -n 1 "$work/stdout" >>"$work/$name.out"
}

# median FILE FIELD: the median of a whitespace-separated column.
median() { awk -v f="$2" '{ print $f }' "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# kv FILE KEY: the values of key=value on every line, one a line.
kv() { grep -oE "(^| )$2=[^ ]*" "$1" | cut -d= -f2; }
mkv() { kv "$1" "$2" >"$work/kv" && median "$work/kv" 1; }

decode_loop='s=$1; shift; for f; do djpeg -scale "$s" -outfile /dev/null "$f"; done'

has() { [[ " $ONLY " == *" $1 "* ]]; }

uptime_note() { echo "load: $(cut -d' ' -f1-3 /proc/loadavg) ($1)"; }
uptime_note start
for ((r = 0; r < RUNS; r++)); do
  for mode in view full-size; do
    flag=()
    [[ $mode == full-size ]] && flag=(--full-size)
    has paced && timed "paced-$mode" "$BENCH" step "$work/photos" "$N" --pace "$PACE" "${flag[@]}"
    has fast && timed "fast-$mode" "$BENCH" step "$work/photos" "$N" --pace 0 "${flag[@]}"
  done
  has fast && timed fast-view-nopane "$BENCH" step "$work/photos" "$N" --pace 0 --no-pane
  if has fast; then
    timed djpeg-1_4 bash -c "$decode_loop" _ 1/4 "${photos[@]}"
    timed djpeg-8_8 bash -c "$decode_loop" _ 8/8 "${photos[@]}"
    timed loader-1_4 "$BENCH" decode "$work/photos"
  fi
done

if has large; then
  mkdir -p "$work/large"
  "$BENCH" make-large "${photos[0]}" "$work/large/a_large.jpg" >"$work/made" 2>"$work/stderr" ||
    { echo "preview-bench: make-large failed" >&2; cat "$work/stderr" >&2; exit 1; }
  # The large picture first in the list, four photos after it; the one
  # opened in between (row 3) is not its neighbour.
  for i in 1 2 3 4; do ln -s "${photos[$i]}" "$work/large/p$i.jpg"; done
  cat "$work/large/a_large.jpg" >/dev/null
  for ((r = 0; r < RUNS; r++)); do
    for mode in view full-size; do
      flag=()
      [[ $mode == full-size ]] && flag=(--full-size)
      timed "large-$mode" "$BENCH" open "$work/large" a_large.jpg p3.jpg --repeat "$OPENS" "${flag[@]}"
    done
    for ((o = 0; o < OPENS; o++)); do
      timed djpeg-large-1_8 djpeg -scale 1/8 -outfile /dev/null "$work/large/a_large.jpg"
    done
  done
fi
uptime_note end

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
echo
echo "preview window $(grep -o 'window=[^ ]* view=[^ ]*' "$work"/*.out | head -n 1 | cut -d: -f2), $N photos, medians of $RUNS runs"
printf '%-7s %-11s %9s %9s %9s %9s %10s %8s %9s %10s\n' \
  figure mode median_ms p95_ms max_ms total_s per_pic_ms x_djpeg peak_MB others_cpu
djpeg14=""
if has fast; then
  djpeg14=$(awk -v w="$(median "$work/djpeg-1_4.time" 1)" -v n="$N" 'BEGIN { printf "%.2f", 1000 * w / n }')
fi
for mode in view view-nopane full-size; do
  if has paced && [[ -f $work/paced-$mode.out ]]; then
    f=$work/paced-$mode
    printf '%-7s %-11s %9s %9s %9s %9s %10s %8s %9s %10s\n' paced "$mode" "$(mkv "$f.out" median_ms)" \
      "$(mkv "$f.out" p95_ms)" "$(mkv "$f.out" max_ms)" - - - "$(mb "$(median "$f.time" 3)")" "$(median "$f.time" 4)"
    printf '%-7s %-11s %9s %9s\n' "" "  painted" "$(mkv "$f.out" painted_median_ms)" "$(mkv "$f.out" painted_p95_ms)"
  fi
  if has fast; then
    f=$work/fast-$mode
    per=$(mkv "$f.out" per_picture_ms)
    printf '%-7s %-11s %9s %9s %9s %9.2f %10s %8.2f %9s %10s\n' fast "$mode" "$(mkv "$f.out" median_ms)" \
      "$(mkv "$f.out" p95_ms)" "$(mkv "$f.out" max_ms)" "$(awk -v t="$(mkv "$f.out" total_ms)" 'BEGIN { print t / 1000 }')" \
      "$per" "$(awk -v a="$per" -v b="$djpeg14" 'BEGIN { print a / b }')" "$(mb "$(median "$f.time" 3)")" "$(median "$f.time" 4)"
  fi
done
if has fast; then
  for s in djpeg-1_4 djpeg-8_8 loader-1_4; do
    f=$work/$s
    per=$(awk -v w="$(median "$f.time" 1)" -v n="$N" 'BEGIN { printf "%.2f", 1000 * w / n }')
    name=${s%-*}
    scale=${s#*-}
    printf '%-7s %-11s %9s %9s %9s %9s %10s %8.2f %9s %10s\n' "$name" "${scale/_//}" - - - "$(median "$f.time" 1)" "$per" \
      "$(awk -v a="$per" -v b="$djpeg14" 'BEGIN { print a / b }')" "$(mb "$(median "$f.time" 3)")" "$(median "$f.time" 4)"
  done
fi
if has large; then
  echo
  echo "large: $(cut -d' ' -f2- "$work/made"), $OPENS opens per run, medians over runs"
  printf '%-7s %-11s %9s %9s %9s %10s %9s %10s\n' figure mode median_ms min_ms max_ms painted_ms peak_MB others_cpu
  for mode in view full-size; do
    f=$work/large-$mode
    printf '%-7s %-11s %9s %9s %9s %10s %9s %10s\n' open "$mode" "$(mkv "$f.out" median_ms)" "$(mkv "$f.out" min_ms)" \
      "$(mkv "$f.out" max_ms)" "$(mkv "$f.out" painted_median_ms)" "$(mb "$(median "$f.time" 3)")" "$(median "$f.time" 4)"
  done
  f=$work/djpeg-large-1_8.time
  printf '%-7s %-11s %9.1f %9s %9s %10s %9s %10s\n' djpeg 1/8 "$(awk -v w="$(median "$f" 1)" 'BEGIN { print w * 1000 }')" \
    - - - "$(mb "$(median "$f" 3)")" "$(median "$f" 4)"
fi
if [[ ${VERBOSE:-0} == 1 ]]; then
  echo
  for f in "$work"/*.out; do echo "== $(basename "$f")"; cat "$f"; done
fi
