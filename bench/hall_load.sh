#!/usr/bin/env bash
# The shared table's server under load, on loopback only, bounded in count
# and time:
#   bash bench/hall_load.sh BUILD [GAMES] [READ_SECONDS]
# 1. verifications per second of one worker process (kelmoran-hall --verify,
#    started afresh for each, as a worker does) for each replay fixture, and
#    its peak resident memory;
# 2. end-to-end submissions per second of GAMES distinct recorded games
#    (default 120), sent by 16 clients at once, with 1, 4 and 8 workers, on
#    SQLite and on a throwaway PostgreSQL cluster (skipped if not installed);
# 3. GET /api/entries at 100 concurrent readers for READ_SECONDS (default 5)
#    with wrk: requests per second and latency.
set -euo pipefail

build="$(cd "${1:?usage: hall_load.sh BUILD [GAMES] [READ_SECONDS]}" && pwd)"
games="${2:-120}"
read_seconds="${3:-5}"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
hall="$build/kelmoran-hall"
scratch="$(mktemp -d)"
chmod 755 "$scratch"
servers=()
cluster=""
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$cluster" ]; then as_postgres "$pg/pg_ctl" -D "$cluster" -m immediate stop >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

as_postgres() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# COUNT things between two times of date +%s.%N, per second.
rate() {
  python3 -c "import sys; print(int(sys.argv[1]) / (float(sys.argv[3]) - float(sys.argv[2])))" "$@"
}

echo "== one worker process per verification"
printf '%-20s %10s %12s\n' fixture "verify/s" "peak RSS"
for kmr in "$source_dir"/tests/e2e/recordings/*.kmr; do
  runs=20
  start=$(date +%s.%N)
  for _ in $(seq "$runs"); do "$hall" --verify <"$kmr" >/dev/null; done
  end=$(date +%s.%N)
  rss=$( { /usr/bin/time -f %M "$hall" --verify <"$kmr" >/dev/null; } 2>&1 | tail -1)
  printf '%-20s %10.1f %9d KB\n' "$(basename "$kmr" .kmr)" "$(rate "$runs" "$start" "$end")" "$rss"
done

echo "== recording $games games"
mkdir -p "$scratch/games"
# Ten entries of one point: each game's first drop enters at the top.
python3 -c "
import sys
names = ['Ada', 'Ben', 'Cleo', 'Dan', 'Eve', 'Finn', 'Gail', 'Hal', 'Iris', 'Joe']
open(sys.argv[1], 'w', newline='').write(''.join('%-20s1 00001\r\n' % n for n in names))
" "$scratch/low.hi.dat"
record() {
  local folder="$scratch/games/$1"
  mkdir -p "$folder"
  cp "$source_dir/data/klmoran.bin" "$folder/"
  cp "$scratch/low.hi.dat" "$folder/hi.dat"
  printf 'clock 30000\nkey " "\nkey "4"\nkey " "\nwait 1\nkey esc\nwait 0.5\ntype "B%s"\nkey enter\nwait 1\nkey " "\nwait 4\nend\n' \
    "$1" >"$folder/script.txt"
  (cd "$folder" && "$build/kelmoran" --headless --script script.txt --record "../$1.kmr")
  rm -rf "$folder"
}
export -f record
export scratch source_dir build
seq -w 1 "$games" | xargs -P 6 -I{} bash -c 'record {}'
one="$scratch/games/$(seq -w 1 "$games" | head -1).kmr"
start=$(date +%s.%N)
for _ in $(seq 20); do "$hall" --verify <"$one" >/dev/null; done
end=$(date +%s.%N)
printf 'a recorded game: %.1f verify/s\n' "$(rate 20 "$start" "$end")"

# Starts a server; sets $port and adds its pid to the list.
serve() {
  port=$(free_port)
  "$hall" --listen "127.0.0.1:$port" --rate-limit 0 --scratch "$scratch" "$@" 2>>"$scratch/hall.log" &
  servers+=("$!")
  python3 - "$port" <<'PY'
import socket, sys, time
for _ in range(200):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=1).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit("the server did not start")
PY
}

submit_all() {
  python3 - "$port" "$scratch/games" <<'PY'
import concurrent.futures, http.client, pathlib, sys, time
port, folder = int(sys.argv[1]), pathlib.Path(sys.argv[2])
bodies = [p.read_bytes() for p in sorted(folder.glob("*.kmr"))]
def send(body):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    c.request("POST", "/api/entries", body, {"Content-Type": "application/octet-stream"})
    status = c.getresponse().status
    c.close()
    return status
start = time.monotonic()
with concurrent.futures.ThreadPoolExecutor(16) as pool:
    statuses = list(pool.map(send, bodies))
took = time.monotonic() - start
bad = [s for s in statuses if s != 201]
print(f"{len(bodies) / took:8.1f} submissions/s ({len(bodies)} in {took:.2f} s, {len(bad)} not 201)")
PY
}

read_load() {
  wrk -t4 -c100 -d"${read_seconds}s" --latency "http://127.0.0.1:$port/api/entries?limit=10" |
    grep -E 'Requests/sec|50%|99%|Socket errors|Non-2xx' | tr -s ' ' | sed 's/^ //'
}

stop_servers() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  servers=()
}

for workers in 1 4 8; do
  echo "== SQLite, $workers workers"
  serve --database "$scratch/hall-$workers.sqlite" --workers "$workers"
  submit_all
  if [ "$workers" -eq 8 ]; then
    echo "-- GET /api/entries, 100 readers, ${read_seconds} s"
    read_load
    rss=$(awk '/VmHWM/ {print $2}' "/proc/${servers[0]}/status")
    echo "server peak RSS: $rss KB"
  fi
  stop_servers
done

pg=""
for folder in /usr/lib/postgresql/*/bin; do
  if [ -x "$folder/initdb" ]; then pg="$folder"; fi
done
if [ -z "$pg" ]; then
  echo "== PostgreSQL is not installed: skipped"
  exit 0
fi
cluster="$scratch/cluster"
mkdir -p "$cluster"
[ "$(id -u)" -ne 0 ] || chown postgres: "$cluster"
pg_port=$(free_port)
as_postgres "$pg/initdb" --auth=trust -U postgres -D "$cluster" >/dev/null
as_postgres "$pg/pg_ctl" -D "$cluster" -l "$cluster/log" -w \
  -o "-p $pg_port -k $cluster -c listen_addresses=127.0.0.1" start >/dev/null
url="postgresql://postgres@127.0.0.1:$pg_port/postgres"
for workers in 1 4 8; do
  echo "== PostgreSQL, $workers workers"
  as_postgres "$pg/psql" -q -h 127.0.0.1 -p "$pg_port" -U postgres -c \
    'DROP TABLE IF EXISTS entries, submissions' >/dev/null
  serve --database "$url" --workers "$workers"
  submit_all
  if [ "$workers" -eq 8 ]; then
    echo "-- GET /api/entries, 100 readers, ${read_seconds} s"
    read_load
  fi
  stop_servers
done
