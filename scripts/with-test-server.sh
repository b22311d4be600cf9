#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL cluster on loopback, and stops the cluster whatever happened.
# The command finds the server through TERRAVOL_TEST_PG_HOST, _PORT, _USER and _PASSWORD (and libpq's PGHOST
# and PGPORT, so that the server name "(Local)" reaches it too).
#   scripts/with-test-server.sh ctest --test-dir build
#   scripts/with-test-server.sh build/bin/bench_data_layer
set -euo pipefail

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

"$@"
