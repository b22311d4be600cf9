#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL cluster on loopback, runs every test and
# stops the cluster whatever happened. CTEST_PARALLEL_LEVEL names how many tests run at once (one for each
# core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh" --tests
BUILD_DIR=$build "$root/scripts/build.sh"

export QT_QPA_PLATFORM=offscreen
"$root/scripts/with-test-server.sh" ctest --test-dir "$build" --output-on-failure \
  --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
