#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL cluster on loopback, runs every test and
# stops the cluster whatever happened.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh" --tests
BUILD_DIR=$build "$root/scripts/build.sh"

pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
cluster=$(mktemp -d /tmp/terravol-pg.XXXXXX)
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  # The server refuses to run as root.
  chown postgres: "$cluster"
  as_pg=(runuser -u postgres --)
fi

stop_cluster() {
  "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$cluster/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$cluster"
}
trap stop_cluster EXIT

export TERRAVOL_TEST_PG_USER=terravol_test
export TERRAVOL_TEST_PG_PASSWORD="pw-$RANDOM-$RANDOM"
port=$(( 20000 + RANDOM % 20000 ))
printf '%s\n' "$TERRAVOL_TEST_PG_PASSWORD" > "$cluster/pwfile"
[ ${#as_pg[@]} -eq 0 ] || chown postgres: "$cluster/pwfile"
"${as_pg[@]}" "$pg_bin/initdb" -D "$cluster/data" -U "$TERRAVOL_TEST_PG_USER" --pwfile="$cluster/pwfile" \
  --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w \
  -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$cluster -c fsync=off" start >/dev/null

# libpq's defaults: the server name "(Local)" and any name without a port reach this cluster.
export PGHOST=127.0.0.1 PGPORT=$port
export TERRAVOL_TEST_PG_HOST=127.0.0.1 TERRAVOL_TEST_PG_PORT=$port
export QT_QPA_PLATFORM=offscreen

ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
