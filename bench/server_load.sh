#!/usr/bin/env bash
# The score server under load on loopback: tp-server-load sends real daily codes of today
# over many connections to tumbleplink-server on SQLite, on PostgreSQL, and to two servers
# sharing PostgreSQL, and prints verified submissions a second with p50 and p99 latency.
#   bench/server_load.sh [--quick] [--build DIR]
# The servers are pinned to 4 cores (taskset -c 0-3: one server with --workers 4, or two
# with --workers 2 on two cores each); the client and PostgreSQL (fsync on, the defaults)
# run on the other cores. --quick sends 300 rounds to each setup, for scripts/test.sh (no
# figure checked). ROUNDS, CONNECTIONS and SECONDS_BOUND set the full run (3000, 48, 60). It
# takes the ports 18720-18729 for the servers and one of 18790-18799 for PostgreSQL, and
# leaves nothing behind. Without --build it builds build/load in release mode.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${ROUNDS:-3000}" connections="${CONNECTIONS:-48}" seconds="${SECONDS_BOUND:-60}"
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) rounds=300; connections=16; seconds=30 ;;
    --build) build="$2"; shift ;;
    *) echo "usage: bench/server_load.sh [--quick] [--build DIR]" >&2; exit 2 ;;
  esac
  shift
done
for v in "$rounds" "$connections" "$seconds"; do
  [[ "$v" =~ ^[1-9][0-9]*$ ]] || { echo "server_load: ROUNDS, CONNECTIONS and SECONDS_BOUND are whole numbers" >&2; exit 2; }
done
if [ -z "$build" ]; then
  build=build/load
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTP_DESKTOP=OFF -DTP_TESTS=OFF \
    -DTP_BENCH=OFF >/dev/null
  cmake --build "$build" --target tumbleplink-server tp-server-load -j"${JOBS:-4}" >/dev/null
fi
server="$build/tumbleplink-server" client="$build/tp-server-load"
[ -x "$server" ] && [ -x "$client" ] || { echo "server_load: no $server or $client" >&2; exit 1; }

cores=$(nproc)
# Runs on the cores given (on a machine of 8 cores or more), as the process itself.
pin() { if [ "$cores" -ge 8 ]; then exec taskset -c "$1" "${@:2}"; else exec "${@:2}"; fi; }
rest="4-$((cores - 1))"

tmp=$(mktemp -d /tmp/tp-load-XXXXXX)
pids=()
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
as_pg=()
[ "$(id -u)" -eq 0 ] && as_pg=(runuser -u postgres --)
pgport=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -n "$pgport" ] && "${as_pg[@]}" "$pgbin/pg_ctl" -D "$tmp/pg" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

start_server() {  # CORES PORT DB WORKERS
  (pin "$1" "$server" --listen "127.0.0.1:$2" --db "$3" --workers "$4" >>"$tmp/server.log" 2>&1) &
  pids+=($!)
  for _ in $(seq 100); do
    # Listening, and it is our server that listens (not another program on the port).
    (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null && sleep 0.1 && kill -0 "${pids[-1]}" && return 0
    sleep 0.1
  done
  echo "server_load: the server on $2 did not start" >&2; cat "$tmp/server.log" >&2; exit 1
}
stop_servers() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}
load() {  # LABEL PORT...
  local label="$1"; shift
  local ports=()
  for p in "$@"; do ports+=(--port "$p"); done
  echo "== $label  (load average: $(cut -d' ' -f1-3 /proc/loadavg), $cores cores)"
  local before after
  before=$(cpu_ticks)
  (pin "$rest" "$client" "${ports[@]}" --rounds "$rounds" --connections "$connections" \
    --seconds "$seconds")
  after=$(cpu_ticks)
  echo "the servers' CPU time: $(awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" \
    -v n="$rounds" 'BEGIN { printf "%.2f s, %.0f us a round sent", t / hz, t / hz / n * 1e6 }')"
}
# User and system clock ticks of the servers running.
cpu_ticks() {
  local sum=0 p
  for p in "${pids[@]}"; do
    sum=$((sum + $(awk '{ print $14 + $15 }' "/proc/$p/stat")))
  done
  echo "$sum"
}

start_server 0-3 18720 "sqlite:$tmp/scores.db" 4
load "SQLite, one server, --workers 4" 18720
stop_servers

if [ -z "$pgbin" ]; then
  echo "== PostgreSQL skipped: no /usr/lib/postgresql/*/bin (install postgresql)"
  exit 0
fi
mkdir "$tmp/pg"
[ "$(id -u)" -eq 0 ] && chown postgres: "$tmp" "$tmp/pg"
"${as_pg[@]}" "$pgbin/initdb" -D "$tmp/pg" -U postgres --auth=trust -E UTF8 >"$tmp/initdb.log" 2>&1
for port in $(seq 18790 18799); do
  if "${as_pg[@]}" "$pgbin/pg_ctl" -D "$tmp/pg" -l "$tmp/pg.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $tmp -c max_connections=200" start >/dev/null 2>&1; then
    pgport=$port
    break
  fi
done
[ -n "$pgport" ] || { echo "server_load: PostgreSQL did not start on 18790-18799" >&2; exit 1; }
pg="postgresql://postgres@127.0.0.1:$pgport/postgres"

start_server 0-3 18721 "$pg" 4
load "PostgreSQL, one server, --workers 4" 18721
stop_servers

start_server 0-1 18722 "$pg" 2
start_server 2-3 18723 "$pg" 2
load "PostgreSQL, two servers on 2 cores each, --workers 2 each" 18722 18723
stop_servers
