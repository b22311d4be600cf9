#!/usr/bin/env bash
# Builds everything (tests and benchmarks too) as the test command does, warnings as errors, with each
# compiler and build type the code is held to: GCC in the four CMake build types and clang 16 (the Debian
# package clang-16). Each build starts from an empty folder, build-NAME/ under the repository, which is kept
# for running its tests. Not run by CI: it is five whole builds.
#   scripts/check-builds.sh                          # all five
#   scripts/check-builds.sh --tests release clang16  # the builds named, each followed by the test suite
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
declare -A compiler=([release]=g++ [debug]=g++ [relwithdebinfo]=g++ [minsizerel]=g++ [clang16]=clang++-16)
declare -A type=([release]=Release [debug]=Debug [relwithdebinfo]=RelWithDebInfo [minsizerel]=MinSizeRel
  [clang16]=RelWithDebInfo)

command=build.sh
if [ "${1:-}" = --tests ]; then
  command=test.sh
  shift
fi
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(release debug relwithdebinfo minsizerel clang16)

failed=()
for name in "${names[@]}"; do
  [ -n "${compiler[$name]:-}" ] || { echo "No build named $name (${!compiler[*]})" >&2; exit 2; }
  dir=$root/build-$name
  rm -rf "$dir"
  echo "== $name: ${compiler[$name]} ${type[$name]} in $dir"
  if CXX=${compiler[$name]} CMAKE_BUILD_TYPE=${type[$name]} BUILD_DIR=$dir "$root/scripts/$command"; then
    echo "== $name: passed"
  else
    echo "== $name: FAILED"
    failed+=("$name")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "Failed: ${failed[*]}" >&2; exit 1; }
