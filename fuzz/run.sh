#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for
# SECONDS seconds, then prints per target: executions, executions per
# second, new coverage and crashes.
#   fuzz/run.sh SECONDS [TARGET...]     (TARGET: header, exif, png, ...; all when none)
# Each target starts from its seed corpus, fuzz/corpus/<target>/, which it
# only reads: the inputs it finds that add coverage go to a scratch corpus,
# build-fuzz/corpus/<target>/, which later runs start from too. Crashing
# inputs go to fuzz/crashes/<target>/, where the normal tests replay them.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-}
if [[ ! $seconds =~ ^[0-9]+$ ]] || (( seconds == 0 )); then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
shift
# The targets, as fuzz/CMakeLists.txt lists them.
read -r -a all_targets <<<"$(sed -n 's/^set(orlin_fuzz_names \(.*\))$/\1/p' fuzz/CMakeLists.txt)"
targets=("$@")
if (( ${#targets[@]} == 0 )); then targets=("${all_targets[@]}"); fi
for t in "${targets[@]}"; do
  if [[ " ${all_targets[*]} " != *" $t "* ]]; then
    echo "fuzz/run.sh: no target '$t'; there are: ${all_targets[*]}" >&2
    exit 2
  fi
done

./scripts/install-deps.sh --fuzz

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLIN_FUZZ=ON -DORLIN_BUILD_TESTS=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang --no-warn-unused-cli >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# Undefined behaviour stops the run like a crash, so libFuzzer keeps the input.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$build/fuzz-logs"

final_stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -n 1; }

summary=()
failed=0
for t in "${targets[@]}"; do
  scratch="$build/corpus/$t"
  crashes="fuzz/crashes/$t"
  log="$build/fuzz-logs/$t.log"
  mkdir -p "$scratch" "$crashes"
  before=$(find "$crashes" -type f | wc -l)
  echo "== fuzz_$t for ${seconds}s (log: $log)"
  status=0
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$crashes/" "$scratch" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  found=$(( $(find "$crashes" -type f | wc -l) - before ))
  rmdir --ignore-fail-on-non-empty "$crashes" fuzz/crashes 2>/dev/null || true

  runs=$(final_stat number_of_executed_units "$log")
  rate=$(final_stat average_exec_per_sec "$log")
  added=$(final_stat new_units_added "$log")
  cov_start=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$log" | head -n 1)
  cov_end=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  line=$(printf '%-9s %10s runs %7s exec/s  cov %s -> %s  new inputs %s  crashes %d' \
    "$t" "${runs:-?}" "${rate:-?}" "${cov_start:-?}" "${cov_end:-?}" "${added:-?}" "$found")
  if (( status != 0 || found > 0 )); then
    failed=1
    line+="  (exit $status: $(grep -m 1 -E '^SUMMARY:|fuzz check failed|ERROR: libFuzzer' "$log" || echo 'see the log'))"
  fi
  summary+=("$line")
done

echo
printf '%s\n' "${summary[@]}"
exit "$failed"
