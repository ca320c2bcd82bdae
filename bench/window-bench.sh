#!/usr/bin/env bash
# window-bench.sh - the desktop window against orlin-sheet, in one run.
#
#   bench/window-bench.sh [CORPUS] [N] [ADD_ALL_N...]
#
# CORPUS (default /tmp/bench-corpus) is made by ../shared/bench/corpus-gen.sh.
# Two figures:
#   run       the first N (default 200) photos of CORPUS/photos.list made
#             into the default 5 x 10 sheet (150-pixel cells, JPEG quality 90)
#             by the real main window off screen (orlin-window-bench run:
#             selection list, Start) and by orlin-sheet --no-exif-rotate,
#             alternately, each timed by GNU time; best of RUNS. wall_s is
#             the whole process (the window's includes making and showing
#             it); run_s is the run alone: orlin-sheet's own summary time
#             (reading the headers, then the pages) and the window's
#             btnStartClick. x_wall and x_run are the window's over the
#             command line's. Then whether the pages of both are the same
#             bytes.
#   add-all   for each ADD_ALL_N (default 200 1000): a folder of that many
#             photos (links to the corpus photos, under other names beyond
#             200) shown in the file list, then Add all: the longest time
#             the interface thread was held from the click until the list
#             holds them all, the click call itself, and the time to fill the
#             list; best of RUNS by longest gap.
#
# Environment: BUILD (build folder; default build), ORLIN_SHEET and
# WINDOW_BENCH (the binaries; default under BUILD), RUNS (default 3),
# PROFILE=1 to add the window's event-dispatch profile of one more run,
# KEEP=1 to keep the work folder. Build the window's program with
#   cmake --build BUILD --target orlin-window-bench orlin-sheet
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
CORPUS=${1:-/tmp/bench-corpus}
N=${2:-200}
shift 2 || shift $#
ADD_ALL=("$@")
(( ${#ADD_ALL[@]} )) || ADD_ALL=(200 1000)
BUILD=${BUILD:-$root/build}
ORLIN=${ORLIN_SHEET:-$BUILD/src/orlin-sheet}
WINDOW=${WINDOW_BENCH:-$BUILD/bench/orlin-window-bench}
RUNS=${RUNS:-3}

for b in "$ORLIN" "$WINDOW"; do
  [[ -x $b ]] || { echo "window-bench: $b not built (cmake --build $BUILD --target orlin-window-bench orlin-sheet)" >&2; exit 1; }
done
[[ -f $CORPUS/photos.list ]] || { echo "window-bench: no corpus at $CORPUS (bash ../shared/bench/corpus-gen.sh)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "window-bench: missing GNU time (bash ../shared/bench/setup.sh)" >&2; exit 1; }

work=$(mktemp -d /tmp/orlin-window-bench.XXXXXX)
[[ ${KEEP:-0} == 1 ]] || trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

mapfile -t photos < <(head -n "$N" "$CORPUS/photos.list" | sed "s|^|$CORPUS/photos/|")
(( ${#photos[@]} == N )) || { echo "window-bench: the corpus has fewer than $N photos" >&2; exit 1; }
# Both read the photos from the page cache, whichever runs first.
cat "${photos[@]}" >/dev/null

# One timed command into output folder $1: prints "wall cpu peak_kb" and
# leaves the program's standard output in $work/stdout.
timed() {
  local out=$1
  shift
  rm -rf "$out" && mkdir -p "$out"
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr" ||
    { echo "window-bench: failed: ${*:0:3} ..." >&2; cat "$work/stderr" >&2; return 1; }
  tail -n 1 "$work/time" | awk '{ printf "%.2f %.2f %d", $1, $2 + $3, $4 }'
}

better() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(b == "" || a < b) }'; }

echo "run: $N photos, default 5 x 10 sheet, best of $RUNS (alternating cli and window)"
best_cli="" best_win="" best_cli_run="" best_win_run=""
for ((r = 0; r < RUNS; r++)); do
  line=$(timed "$work/cli" "$ORLIN" --no-exif-rotate -o "$work/cli" -n sheet "${photos[@]}")
  run=$(sed -nE 's/.* ([0-9.]+) s -> .*/\1/p' "$work/stderr")
  better "${line%% *}" "${best_cli%% *}" && best_cli=$line
  better "$run" "$best_cli_run" && best_cli_run=$run
  line=$(timed "$work/win" "$WINDOW" run -o "$work/win" -n sheet "${photos[@]}")
  run=$(grep -o 'start_s=[0-9.]*' "$work/stdout" | cut -d= -f2)
  better "${line%% *}" "${best_win%% *}" && best_win=$line
  better "$run" "$best_win_run" && best_win_run=$run
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
printf '%-8s %6s %8s %8s %8s %8s %8s %8s\n' what photos wall_s cpu_s peak_MB run_s x_wall x_run
read -r cw cc cp <<<"$best_cli"
read -r ww wc wp <<<"$best_win"
printf '%-8s %6d %8s %8s %8s %8.2f %8s %8s\n' cli "$N" "$cw" "$cc" "$(mb "$cp")" "$best_cli_run" 1.000 1.000
printf '%-8s %6d %8s %8s %8s %8.2f %8s %8s\n' window "$N" "$ww" "$wc" "$(mb "$wp")" "$best_win_run" \
  "$(ratio "$ww" "$cw")" "$(ratio "$best_win_run" "$best_cli_run")"

# The pages of the last run of each.
mapfile -t pages < <(cd "$work/cli/sheet" && ls index*.jpg)
same=1
for p in "${pages[@]}"; do cmp -s "$work/cli/sheet/$p" "$work/win/sheet/$p" || { same=0; echo "pages: $p differs"; }; done
[[ $(cd "$work/win/sheet" && ls index*.jpg | wc -l) == "${#pages[@]}" ]] || { same=0; echo "pages: page counts differ"; }
(( same )) && echo "pages: all ${#pages[@]} pages byte-identical (cmp index*.jpg)"

if [[ ${PROFILE:-0} == 1 ]]; then
  echo "profile of one more window run (dispatch time by event type):"
  timed "$work/win" "$WINDOW" run --profile -o "$work/win" -n sheet "${photos[@]}" >/dev/null
  sed 's/^/  /' "$work/stdout"
fi

# A folder of n photos: the corpus photos in list order, repeated under
# other names (a prefix per round) as links, so any n costs no disk.
folder_of() {
  local n=$1 dir=$work/addall_$1 i=0 round=0
  mkdir -p "$dir"
  mapfile -t names <"$CORPUS/photos.list"
  while ((i < n)); do
    for name in "${names[@]}"; do
      ((i < n)) || break
      if ((round == 0)); then ln -s "$CORPUS/photos/$name" "$dir/$name"; else ln -s "$CORPUS/photos/$name" "$dir/r${round}_$name"; fi
      ((++i))
    done
    ((++round))
  done
  echo "$dir"
}

echo
echo "add-all: best of $RUNS by longest gap"
printf '%-8s %6s %15s %9s %9s %9s\n' what files longest_gap_ms click_ms fill_ms gaps_16ms
for n in "${ADD_ALL[@]}"; do
  dir=$(folder_of "$n")
  best=""
  for ((r = 0; r < RUNS; r++)); do
    "$WINDOW" add-all "$dir" "$n" >"$work/stdout" 2>"$work/stderr" ||
      { echo "window-bench: add-all $n failed" >&2; cat "$work/stderr" >&2; exit 1; }
    line=$(sed -E 's/.*click_ms=([0-9.]+) longest_gap_ms=([0-9.]+) fill_ms=([0-9.]+).*gaps_over_16ms=([0-9]+).*/\2 \1 \3 \4/' "$work/stdout")
    better "${line%% *}" "${best%% *}" && best=$line
  done
  read -r gap click fill over <<<"$best"
  printf '%-8s %6d %15s %9s %9s %9s\n' add-all "$n" "$gap" "$click" "$fill" "$over"
done
