#!/usr/bin/env bash
# Load benchmark of sabora-server: the server on SQLite and on a throw-away PostgreSQL, the demo
# data plus bench data, wrk at 64 connections, one table of requests/s and p99 latency.
# Usage: scripts/bench.sh BUILD_DIR   (environment: DURATION=10s THREADS=4 CONNECTIONS=64)
set -euo pipefail

build=${1:-build}
bin=$(realpath "$build/server/sabora-server")
duration=${DURATION:-10s}
threads=${THREADS:-4}
connections=${CONNECTIONS:-64}
pgbin=/usr/lib/postgresql/15/bin
cores=$(nproc)

for tool in wrk curl; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$bin" ] || { echo "bench: $bin is missing; build first" >&2; exit 1; }

work=$(mktemp -d /tmp/sabora-bench-XXXXXX)
chmod 755 "$work"
server_pid=""
pg_started=""
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$pg_started" ] && as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

port=18473
base="http://127.0.0.1:$port"

start_server() { # DB_URL
  "$bin" serve --db "$1" --listen "127.0.0.1:$port" --threads 256 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null "$base/index.php" && return 0
    sleep 0.1
  done
  echo "bench: the server did not start:" >&2; cat "$work/server.log" >&2; exit 1
}

stop_server() {
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
}

cookie_of() { # USER PASSWORD -> "sabora_session=..."
  curl -s -D - -o /dev/null --data-urlencode "UserName=$1" --data-urlencode "Password=$2" \
    "$base/Verify_Credentials.php" | tr -d '\r' | sed -n 's/^Set-Cookie: \([^;]*\).*/\1/Ip'
}

# Bench data beside the demo: a full year of marks and a feed of announcements.
load_bench_data() { # STAFF_COOKIE
  local key
  for m in $(seq 10); do
    for q in 1 2 3 4; do
      key="Quiz${m}_${q}"
      curl -s -o /dev/null -b "$1" -d "NewValue=$((m + q))&UPDATEx=$key&$key=$key&AdminID=9001&ID=1001" \
        "$base/Update_Student.php"
    done
    key="Monthly_Exam_$m"
    curl -s -o /dev/null -b "$1" -d "NewValue=$((40 + m))&UPDATEx=$key&$key=$key&AdminID=9001&ID=1001" \
      "$base/Update_Student.php"
  done
  for n in $(seq 18); do
    curl -s -o /dev/null -b "$1" --data-urlencode "announcement=Bench announcement number $n%$(date +%d-%m-%Y)" \
      -d "AdminID=9001" "$base/Upload_Announcements.php"
  done
}

lua_post() { # FILE COOKIE BODY
  cat >"$1" <<LUA
wrk.method = "POST"
wrk.body = "$3"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Cookie"] = "$2"
LUA
}

# Each request writes another mark of the year, so writes do not collapse onto one row.
lua_update() { # FILE COOKIE
  cat >"$1" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Cookie"] = "$2"
local n = 0
request = function()
  n = n + 1
  local key = "Quiz" .. (n % 10 + 1) .. "_" .. (n % 4 + 1)
  local body = "NewValue=" .. (n % 20) .. "&UPDATEx=" .. key .. "&" .. key .. "=" .. key ..
               "&AdminID=9001&ID=1001"
  return wrk.format(nil, "/Update_Student.php", nil, body)
end
LUA
}

results=()
run_wrk() { # STORE ENDPOINT LUA
  local out rps p99
  # A long timeout, so a login queued behind the bounded hashing counts with its real wait.
  out=$(wrk -t "$threads" -c "$connections" -d "$duration" --timeout 30s --latency -s "$3" "$base/$2")
  if ! grep -q '^Requests/sec' <<<"$out"; then echo "$out" >&2; exit 1; fi
  if grep -qE "Non-2xx|Socket errors" <<<"$out"; then
    echo "bench: $2 on $1 got refusals:" >&2; echo "$out" >&2; exit 1
  fi
  rps=$(awk '/^Requests\/sec/ {printf "%d", $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  results+=("$(printf '%-26s %-10s %12s %10s %6s' "$2" "$1" "$rps" "$p99" "$cores")")
  echo "  $2 on $1: $rps requests/s, p99 $p99" >&2
}

bench_store() { # STORE DB_URL
  echo "bench: $1" >&2
  "$bin" admin --db "$2" demo >/dev/null
  start_server "$2"
  local student staff
  student=$(cookie_of demo.student "${SABORA_DEMO_STUDENT_PASSWORD:-student123}")
  staff=$(cookie_of demo.staff "${SABORA_DEMO_STAFF_PASSWORD:-staff123}")
  [ -n "$student" ] && [ -n "$staff" ] || { echo "bench: demo logins failed" >&2; exit 1; }
  load_bench_data "$staff"
  lua_post "$work/marks.lua" "$student" \
    "Quiz1=Quiz3_1&Quiz2=Quiz3_2&Quiz3=Quiz3_3&Quiz4=Quiz3_4&Exam=Monthly_Exam_3&ID=1001&Teacher=Teacher_Alpha"
  lua_post "$work/feed.lua" "$student" "teacher=Teacher_Alpha"
  lua_update "$work/update.lua" "$staff"
  lua_post "$work/login.lua" "" \
    "UserName=demo.student&Password=${SABORA_DEMO_STUDENT_PASSWORD:-student123}"
  run_wrk "$1" Student_Mode.php "$work/marks.lua"
  run_wrk "$1" Get_Announcements.php "$work/feed.lua"
  run_wrk "$1" Update_Student.php "$work/update.lua"
  run_wrk "$1" Verify_Credentials.php "$work/login.lua"
  # Logins hash with bounded concurrency: reads beside a login load must not stall.
  wrk -t 2 -c 32 -d "$duration" -s "$work/login.lua" "$base/Verify_Credentials.php" >/dev/null &
  local logins=$!
  run_wrk "$1" "Student_Mode.php" "$work/marks.lua"
  results[-1]="${results[-1]/Student_Mode.php          /Student_Mode.php+logins   }"
  wait "$logins"
  stop_server
}

bench_store sqlite "sqlite:$work/bench.db"

if [ -x "$pgbin/initdb" ]; then
  mkdir -p "$work/pg"
  [ "$(id -u)" -eq 0 ] && chown nobody "$work/pg"
  as_pg "$pgbin/initdb" -D "$work/pg/data" -U sabora --auth=trust -E UTF8 --no-locale >/dev/null
  as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -w -l "$work/pg/log" \
    -o "-c listen_addresses= -c unix_socket_directories=$work/pg -c max_connections=400 -c shared_buffers=256MB" \
    start >/dev/null
  pg_started=1
  bench_store postgres "postgresql:///postgres?host=$work/pg&user=sabora"
else
  echo "bench: PostgreSQL is not installed; only SQLite was measured" >&2
fi

echo
printf '%-26s %-10s %12s %10s %6s\n' endpoint store "requests/s" p99 cores
for r in "${results[@]}"; do echo "$r"; done
echo "(wrk -t $threads -c $connections -d $duration; cores = nproc on this machine)"
