#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
# Until the desktop window is in place this shows the command-line tool's help.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
exec ./build/src/orlin-sheet --help
