#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   ./test.sh             the normal build and all tests
#   ORLIN_SANITIZE=1 ./test.sh   the same with address and undefined-behaviour sanitizers
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [[ ${ORLIN_SANITIZE:-0} == 1 ]]; then
  build=build-sanitize
  cmake_args+=(-DORLIN_SANITIZE=ON)
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi

cmake -S . -B "$build" "${cmake_args[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
