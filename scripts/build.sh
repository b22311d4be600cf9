#!/usr/bin/env bash
# Configures and builds into build/ (set BUILD_DIR to build elsewhere): everything, or with --program only
# the program and its two tools, which need none of the test packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
testing=ON
targets=()
if [ "${1:-}" = --program ]; then
  testing=OFF
  targets=(--target terravol terravol-newdb terravol-setup)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$testing >/dev/null
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
