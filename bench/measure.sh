# measure.sh - sourced by the benchmark scripts: one timed command.
#
# measure CMD...  runs CMD RUNS times (each into an emptied "$work/out") under
# GNU time and prints "wall cpu peak_kb" of the run with the best wall time.
# The caller sets work (a scratch folder) and RUNS.

measure() {
  local best="" line
  for ((r = 0; r < RUNS; r++)); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" ||
      { echo "bench: failed: $*" >&2; cat "$work/stderr" >&2; return 1; }
    line=$(tail -n 1 "$work/time" | awk '{ printf "%.2f %.2f %d", $1, $2 + $3, $4 }')
    if [[ -z $best ]] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best=$line; fi
  done
  echo "$best"
}
