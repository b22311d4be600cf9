#!/usr/bin/env bash
# Installs what the program is missing, builds it and its two tools (no tests, no server), and starts it. A
# user who has named no project database yet gets a desktop database file in their data folder; settings
# that exist are never changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
BUILD_DIR=$build "$root/scripts/build.sh" --program

data=${XDG_DATA_HOME:-$HOME/.local/share}/terravol
database=$data/terravol.db
if [ ! -e "$database" ]; then
  mkdir -p "$data"
  "$build/bin/terravol-newdb" "$database"
fi
"$build/bin/terravol-setup" --default-database "$database"
exec "$build/bin/terravol"
