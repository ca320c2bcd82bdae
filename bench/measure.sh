# measure.sh - sourced by the benchmark scripts: one timed command.
#
# measure CMD...  runs CMD RUNS times (each into an emptied "$work/out") under
# GNU time and prints "wall cpu peak_kb" of the run with the best wall time.
# The caller sets work (a scratch folder) and RUNS.
#
# measure bash -c "$vips_sheets" vips OUT LIST: the vips peer, thumbnails of
# 148 pixels made in two processes, then joined 5 x 10 to a page (no captions).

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

vips_sheets='
  out=$1; list=$2
  xargs -d "\n" -P 2 -n 25 vipsthumbnail --size 148x148 -o "$out/tn_%s.jpg" <"$list"
  cd "$out" && ls tn_*.jpg | split -l 50 - page_
  for p in page_*; do vips arrayjoin "$(tr "\n" " " <"$p")" "$p.jpg" --across 5 --shim 10; done'
