#!/usr/bin/env bash
# Configures and builds into build/ (set BUILD_DIR to build elsewhere): everything, or with --program only
# the program and its two tools, which need none of the test packages. CMAKE_BUILD_TYPE names the build type
# (RelWithDebInfo), CMAKE_BUILD_PARALLEL_LEVEL the jobs (one for each core); CXX names the compiler on the
# first configure of an empty folder.
#
# A warning stops the build with tests, the one the test command runs, where the code is checked (a dropped
# [[nodiscard]] answer among them); the program's build never stops for one that another compiler gives.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
testing=ON
targets=()
if [ "${1:-}" = --program ]; then
  testing=OFF
  targets=(--target terravol terravol-newdb terravol-setup)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" -DBUILD_TESTING=$testing \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=$testing >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
