#!/usr/bin/env bash
# Load benchmark of sabora-server: the server on SQLite and on a throw-away PostgreSQL, the demo
# data plus bench data, wrk at 64 connections on each endpoint, each beside nginx returning a
# fixed reply on the same loopback under the same load (the ratio printed); then 1,024
# keep-alive connections (the fewest replies a connection got against the median, and the
# median, p99 and slowest time of a reply), and the time of a request while 2,000 idle and 400
# slow connections are open, with the server's peak memory. Then a school: 10,000 and 100,000 students seeded straight into the store, each
# request a random student with a session of their own, and the stores' own limits beside
# (the same read by pgbench and by sqlite3 from many threads, and a sync on the store's disk).
# Usage: scripts/bench.sh BUILD_DIR   (environment: DURATION=10s THREADS=8 CONNECTIONS=64;
#        OLD=path/to/an/older/sabora-server measures it too, in the same run, with OLD_ARGS;
#        ROUNDS=n runs each binary n times by turns, and prints each row's median for both)
set -euo pipefail

build=${1:-build}
bin=$(realpath "$build/server/sabora-server")
load=$(realpath "$build/bench/http_load")
loop=$(realpath "$build/bench/sqlite_loop")
# The server's one statement for "Student_Mode.php", as each store gets it.
sql=$(realpath "$(dirname "$0")/../bench/student_mode.sql")
pg_sql=$(realpath "$(dirname "$0")/../bench/student_mode_pg.sql")
old=${OLD:+$(realpath "$OLD")}
duration=${DURATION:-10s}
threads=${THREADS:-8}
connections=${CONNECTIONS:-64}
rounds=${ROUNDS:-1}
round=1
pgbin=/usr/lib/postgresql/15/bin
cores=$(nproc)

for tool in wrk curl nginx; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$bin" ] && [ -x "$load" ] && [ -x "$loop" ] ||
  { echo "bench: $bin, $load or $loop is missing; build first" >&2; exit 1; }
# SQLite's syncs are counted by perf in the kernel (the server runs as ever); without perf, or
# without the right to count, that count is left out.
perf_ok=$(perf stat -x, -e syscalls:sys_enter_fdatasync true >/dev/null 2>&1 && echo 1 || true)

work=$(mktemp -d /tmp/sabora-bench-XXXXXX)
chmod 755 "$work"
server_pid=""
nginx_pid=""
pg_started=""
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  [ -n "$pg_started" ] && as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# The marks rows (Get_All_Marks.php, a 200-row Save_Mark_Sheet.php).
source "$(dirname "$0")/bench-marks.sh"

# The server takes a free port at each start; nginx a random one (other developers' benches
# may run on this machine at the same time).
port=0
nginx_port=$((20000 + RANDOM % 30000))
base=""

# nginx with a fixed reply: the yardstick for what this machine's loopback and wrk allow.
start_nginx() {
  mkdir -p "$work/nginx"
  cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    location / { default_type text/plain; return 200 "ok"; }
  }
}
CONF
  nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/start.log" &
  nginx_pid=$!
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$nginx_port/" && return 0
    sleep 0.1
  done
  echo "bench: nginx did not start:" >&2; cat "$work/nginx/start.log" >&2; exit 1
}

server_bin=$bin
start_server() { # DB_URL
  local extra=()
  # OLD_ARGS: options for the older binary only (a thread-per-connection server wants
  # OLD_ARGS="--threads 256" to hold the load's connections).
  [ "$server_bin" != "$bin" ] && read -r -a extra <<<"${OLD_ARGS:-}"
  # All the load comes from one address: its share of the connections is lifted, and so is its
  # bound of password work. The request log (standard output) is written, as in a school, but
  # not kept.
  [ "$server_bin" = "$bin" ] && extra+=(--hash-per-address 1024 --hash-per-address-minute 1000000)
  "$server_bin" serve --db "$1" --listen 127.0.0.1:0 --max-connections-per-address 20000 \
    "${extra[@]}" 2>"$work/server.log" >/dev/null &
  server_pid=$!
  for _ in $(seq 100); do
    port=$(sed -n 's/.*serving on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.log")
    base="http://127.0.0.1:$port"
    [ -n "$port" ] && curl -s -o /dev/null "$base/index.php" && return 0
    sleep 0.1
  done
  echo "bench: the server did not start:" >&2; cat "$work/server.log" >&2; exit 1
}

stop_server() {
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
}

# PostgreSQL's own count of its WAL syncs so far.
pg_syncs() { # DB_URL
  psql_of "$1" -Atc "SELECT wal_sync FROM pg_stat_wal"
}

psql_of() { # DB_URL ARGS...
  local name=${1#postgresql:///}
  shift
  psql -h "$work/pg" -U sabora -d "${name%%\?*}" -q "$@"
}

cookie_of() { # USER PASSWORD -> "sabora_session=..."
  curl -s -D - -o /dev/null --data-urlencode "UserName=$1" --data-urlencode "Password=$2" \
    "$base/Verify_Credentials.php" | tr -d '\r' | sed -n 's/^Set-Cookie: \([^;]*\).*/\1/Ip'
}

# Bench data beside the demo: a full year of marks and a feed of announcements.
load_bench_data() { # STAFF_COOKIE
  local key m q n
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

# Students of their own for the login rows: the guessing limits count the logins of one user
# name at once, so each connection logs in as users no other connection uses.
bench_users=$((threads * ((connections + threads - 1) / threads)))
register_bench_users() {
  local k pids=()
  for k in $(seq 0 $((bench_users - 1))); do
    curl -s -o /dev/null --data-urlencode "Name=Bench Student $k" -d "Student_Mobile=01012345678" \
      -d "Parent_Mobile=01087654321" -d "Government=Cairo" -d "Home_Phone=N/A" \
      -d "School=Nile School" -d "Year=3rd Secondary" -d "Branch=Scientific Sciences" \
      -d "Location=Nasr City" -d "Other_Location=" -d "User_Name=bench.user.$k" \
      -d "Password=benchpass123" -d "Security_Question=First school?" \
      -d "Security_Question_Answer=Nile" -d "ID=0" "$base/registration.php" &
    pids+=($!)
    # A few at a time; the server is a child too, so only these are waited for.
    if (( ${#pids[@]} == 8 )); then wait "${pids[@]}"; pids=(); fi
  done
  if (( ${#pids[@]} > 0 )); then wait "${pids[@]}"; fi
}

# Each wrk thread rotates over names of its own, as many as its connections.
lua_logins() { # FILE
  cat >"$1" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
local threads = 0
function setup(thread)
  thread:set("first", threads * $((bench_users / threads)))
  threads = threads + 1
end
local n = 0
request = function()
  n = n + 1
  local user = "bench.user." .. (first + n % $((bench_users / threads)))
  return wrk.format(nil, "/Verify_Credentials.php", nil, "UserName=" .. user .. "&Password=benchpass123")
end
LUA
}

lua_post() { # FILE COOKIE BODY
  cat >"$1" <<LUA
wrk.method = "POST"
wrk.body = "$3"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Cookie"] = "$2"
LUA
}

# Each request writes another mark of the year, so writes do not collapse onto one row, and a
# value that differs from the one stored there (the thread's count, and the thread in the
# fraction), so that every write changes the store.
lua_update() { # FILE COOKIE
  cat >"$1" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Cookie"] = "$2"
local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("tid", threads)
end
local n = 0
request = function()
  n = n + 1
  local key = "Quiz" .. (n % 10 + 1) .. "_" .. (n % 4 + 1)
  local value = (math.floor(n / 20) % 100) .. "." .. tid
  local body = "NewValue=" .. value .. "&UPDATEx=" .. key .. "&" .. key .. "=" .. key ..
               "&AdminID=9001&ID=1001"
  return wrk.format(nil, "/Update_Student.php", nil, body)
end
LUA
}

# A random student of the first COUNT in the token file each request, with the student's own
# session and "ID".
lua_school() { # FILE TOKENS COUNT
  cat >"$1" <<LUA
local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("tid", threads)
end
local students = {}
function init(args)
  for line in io.lines("$2") do
    local id, token = line:match("^(%d+) (%S+)$")
    if id then students[#students + 1] = {id, "sabora_session=" .. token} end
    if #students >= $3 then break end
  end
  math.randomseed(os.time() * 100 + tid)
end
request = function()
  local s = students[math.random(#students)]
  return wrk.format("POST", "/Student_Mode.php",
    {["Content-Type"] = "application/x-www-form-urlencoded", ["Cookie"] = s[2]},
    "Quiz1=Quiz3_1&Quiz2=Quiz3_2&Quiz3=Quiz3_3&Quiz4=Quiz3_4&Exam=Monthly_Exam_3&ID=" .. s[1] ..
    "&Teacher=Teacher_Alpha")
end
LUA
}

results=()
wrk_once() { # URL LUA -> "rps p99"
  local out
  # A long timeout, so a login queued behind the bounded hashing counts with its real wait.
  out=$(wrk -t "$threads" -c "$connections" -d "$duration" --timeout 30s --latency -s "$2" "$1")
  if ! grep -q '^Requests/sec' <<<"$out"; then echo "$out" >&2; exit 1; fi
  if grep -qE "Non-2xx|Socket errors" <<<"$out"; then
    echo "bench: $1 got refusals:" >&2; echo "$out" >&2; exit 1
  fi
  echo "$(awk '/^Requests\/sec/ {printf "%d", $2}' <<<"$out") $(awk '$1 == "99%" {print $2}' <<<"$out")"
}

last_rps=0
run_wrk() { # STORE ENDPOINT LUA [no-nginx]   (ROW: the row's name, the endpoint by default)
  local ours yard rps p99 nrps ratio="-"
  ours=$(wrk_once "$base/$2" "$3")
  read -r rps p99 <<<"$ours"
  if [ -z "${4:-}" ]; then
    yard=$(wrk_once "http://127.0.0.1:$nginx_port/$2" "$3")
    nrps=${yard%% *}
    ratio=$(awk -v a="$rps" -v b="$nrps" 'BEGIN {printf "%.2f", a / b}')
  fi
  last_rps=$rps
  last_p99=$p99
  results+=("$(printf '%-32s %-10s %-5s %12s %10s %10s %6s' "${ROW:-$2}" "$1" "$shown" "$rps" "$p99" "$ratio" "$cores")")
  echo "  $shown ${ROW:-$2} on $1: $rps requests/s, p99 $p99, $ratio x nginx" >&2
}

# The raw bytes of one request, for http_load.
raw_request() { # FILE PATH COOKIE BODY
  printf 'POST /%s HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: %s\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s' \
    "$2" "$3" "${#4}" "$4" >"$1"
}

crowds=()
run_crowds() { # STORE REQUEST_FILE
  local fair crowd peak
  fair=$("$load" fair "$port" 1024 "${duration%s}" "$2" || true)
  crowd=$("$load" crowd "$port" 2000 400 "${duration%s}" "$2" | tail -1 || true)
  peak=$(awk '/VmHWM/ {printf "%d MB", $2 / 1024}' "/proc/$server_pid/status")
  crowds+=("$shown $1 1024 keep-alive: $fair")
  crowds+=("$shown $1 2000 idle + 400 slow: $crowd; peak memory $peak")
  echo "  $shown on $1: $fair" >&2
  echo "  $shown on $1: $crowd; peak memory $peak" >&2
}

bench_store() { # STORE DB_URL
  echo "bench: $1" >&2
  "$server_bin" admin --db "$2" demo >/dev/null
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
  register_bench_users
  lua_logins "$work/login.lua"
  run_wrk "$1" Student_Mode.php "$work/marks.lua"
  # Rows of endpoints and commands newer than an OLD binary are the new binary's alone, in
  # the first round.
  local first=""
  [ "$label" = new ] && [ "$round" = 1 ] && first=1
  if [ -n "$first" ]; then bench_marks_reads "$1" "$student"; fi
  run_wrk "$1" Get_Announcements.php "$work/feed.lua"
  local syncs_before="" syncs="-" write_rps nrps perf_pid=""
  [ "$1" = postgres ] && syncs_before=$(pg_syncs "$2")
  if [ "$1" = sqlite ] && [ -n "$perf_ok" ]; then
    # Counted in the kernel, every thread of the server (the writer started with the first write).
    perf stat -x, -e syscalls:sys_enter_fdatasync,syscalls:sys_enter_fsync -p "$server_pid" \
      -o "$work/syncs.txt" &
    perf_pid=$!
    sleep 0.5
  fi
  ROW="Update_Student.php (changing)" run_wrk "$1" Update_Student.php "$work/update.lua" no-nginx
  write_rps=$last_rps
  if [ -n "$perf_pid" ]; then
    kill -INT "$perf_pid"; wait "$perf_pid" || true
    syncs=$(awk -F, '$1 ~ /^[0-9]+$/ {n += $1} END {print n + 0}' "$work/syncs.txt")
  fi
  # The nginx row after ours, so that PostgreSQL's count covers our run alone.
  nrps=$(wrk_once "http://127.0.0.1:$nginx_port/Update_Student.php" "$work/update.lua")
  nrps=${nrps%% *}
  results[-1]=$(printf '%-32s %-10s %-5s %12s %10s %10s %6s' "Update_Student.php (changing)" "$1" \
    "$shown" "$write_rps" "$last_p99" "$(awk -v a="$write_rps" -v b="$nrps" 'BEGIN {printf "%.2f", a / b}')" "$cores")
  if [ "$1" = postgres ]; then
    # A backend that went idle reports its counts within 10 s.
    sleep 6
    syncs=$(($(pg_syncs "$2") - syncs_before))
  fi
  # The disk's own pace, once, while the machine is as busy as for the writes: one sync's cost
  # where the stores live.
  [ -n "$disk" ] || disk=$("$loop" sync "$work" "${duration%s}")
  # And SQLite's own pace of durable writes from one thread, as many a commit as there are
  # clients: the most a single writer could do with nothing but the statements.
  [ "$1" != sqlite ] || [ -n "$store_writes" ] ||
    store_writes=$("$loop" write "$work" "$connections" "${duration%s}")
  limits+=("$shown $1 writes with changing values: $write_rps/s; $syncs syncs in $duration$(
    [ "$syncs" != "-" ] && awk -v s="$syncs" -v d="${duration%s}" -v w="$write_rps" \
      'BEGIN {printf " (%d/s, %.1f writes a sync)", s / d, (s > 0 ? w * d / s : 0)}')")
  echo "  ${limits[-1]}" >&2
  run_wrk "$1" Verify_Credentials.php "$work/login.lua" no-nginx
  # Logins hash with bounded concurrency: reads beside a login load must not stall.
  wrk -t 2 -c 32 -d "$duration" -s "$work/login.lua" "$base/Verify_Credentials.php" >/dev/null &
  local logins=$!
  run_wrk "$1" "Student_Mode.php" "$work/marks.lua" no-nginx
  results[-1]="${results[-1]/Student_Mode.php                /Student_Mode.php+logins         }"
  wait "$logins"
  raw_request "$work/feed.req" Get_Announcements.php "$student" "teacher=Teacher_Alpha"
  run_crowds "$1" "$work/feed.req"
  if [ -n "$first" ]; then
    bench_marks_save "$1" "$2" "$staff"
    bench_school "$1" "$2"
  fi
  stop_server
}

# A school in the same store: 10,000 students, then 90,000 more, each seeded once; a row at
# each size with a random student a request; then the stores' own limits at 100,000.
limits=()
disk=""
store_writes=""
bench_school() { # STORE DB_URL
  local tokens="$work/tokens-$1-$label.txt" size seeded=0 start
  rm -f "$tokens"
  for size in 10000 100000; do
    start=$(date +%s.%N)
    "$bin" admin --db "$2" bench-seed --students $((size - seeded)) --tokens "$tokens" >/dev/null
    seeded=$size
    echo "  seeded $1 to $size students in $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {printf "%.0f", e - s}') s" >&2
    lua_school "$work/school.lua" "$tokens" "$size"
    ROW="Student_Mode.php ($((size / 1000))k random)" run_wrk "$1" Student_Mode.php "$work/school.lua"
  done
  local ours=$last_rps store_rps what
  local mem
  mem=$(awk '/VmRSS|RssAnon|RssFile/ {printf "%s %d MB, ", $1, $2 / 1024}' "/proc/$server_pid/status")
  limits+=("$label $1 server memory after the 100k row: ${mem%, }")
  if [ "$1" = sqlite ]; then
    what="sqlite_loop, $cores threads, read transactions of 16"
    store_rps=$("$loop" read "${2#sqlite:}" "$sql" "$tokens" "$cores" "${duration%s}" |
      awk '{for (i = 1; i < NF; i++) if ($i == "reads/s") print $(i + 1)}')
  else
    # pgbench picks a student by number: a table of the sessions' hashes, read inside the
    # statement (one more index probe than the server's read).
    psql_of "$2" -c "CREATE TABLE bench_tokens AS SELECT row_number() OVER () AS k, s.token_hash FROM sessions s JOIN accounts a ON a.id = s.account_id WHERE a.username LIKE 'bench.school.%'" \
      -c "ALTER TABLE bench_tokens ADD PRIMARY KEY (k)" -c "ANALYZE"
    # 16 reads a pipeline, as the server's loops send a turn's reads (pgbench counts pipelines).
    local statement i
    statement=$(sed -e 's/\$1/(SELECT token_hash FROM bench_tokens WHERE k = :kI)/' -e 's/\$2/:now/' \
      -e 's/\$3/:teacher/' -e 's/\$4/:key1/' -e 's/\$5/:key2/' -e 's/\$6/:key3/' -e 's/\$7/:key4/' \
      -e 's/\$8/:key5/' "$pg_sql")
    {
      for i in $(seq 16); do echo "\\set k$i random(1, 100000)"; done
      echo '\startpipeline'
      for i in $(seq 16); do echo "${statement//:kI/:k$i};"; done
      echo '\endpipeline'
    } >"$work/pgbench.sql"
    local name=${2#postgresql:///}
    what="pgbench -M prepared, $connections clients, pipelines of 16"
    local pgbench=(pgbench -h "$work/pg" -U sabora -n -M prepared -c "$connections" -j "$threads"
      -D now="$(date +%s)" -D key1=Quiz3_1 -D key2=Quiz3_2 -D key3=Quiz3_3 -D key4=Quiz3_4
      -D key5=Monthly_Exam_3 -D teacher=Teacher_Alpha -f "$work/pgbench.sql" "${name%%\?*}")
    # A second first, unmeasured: its clients' backends start and plan.
    "${pgbench[@]}" -T 1 >/dev/null 2>&1
    store_rps=$("${pgbench[@]}" -T "${duration%s}" 2>&1 | awk '/^tps = / {printf "%d", $3 * 16}')
  fi
  limits+=("$label $1 Student_Mode read at 100k, the store alone ($what): $store_rps/s; ours $ours/s = $(
    awk -v a="$ours" -v b="$store_rps" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}') x the store")
  echo "  ${limits[-1]}" >&2
}

start_nginx

# Each binary on each store; a store is fresh for each binary.
bench_binaries() { # STORE URL ("%n" in it: the run's number)
  local bin_n=0 b order
  for round in $(seq "$rounds"); do
    # The binaries take turns, and the first of a round alternates: neither always runs on a
    # machine warmer or busier than the other.
    order=("$bin" ${old:+"$old"})
    if [ -n "$old" ] && ((round % 2 == 0)); then order=("$old" "$bin"); fi
    for b in "${order[@]}"; do
      server_bin=$b
      label=$([ "$b" = "$bin" ] && echo new || echo old)
      shown=$label
      ((round > 1)) && shown="$label.$round"
      bench_store "$1" "${2//%n/$bin_n}"
      bin_n=$((bin_n + 1))
    done
  done
}

bench_binaries sqlite "sqlite:$work/bench%n.db"

if [ -x "$pgbin/initdb" ]; then
  mkdir -p "$work/pg"
  [ "$(id -u)" -eq 0 ] && chown nobody "$work/pg"
  as_pg "$pgbin/initdb" -D "$work/pg/data" -U sabora --auth=trust -E UTF8 --no-locale >/dev/null
  pg_start=("$pgbin/pg_ctl" -D "$work/pg/data" -w -l "$work/pg/log"
    -o "-c listen_addresses= -c unix_socket_directories=$work/pg -c max_connections=400 -c shared_buffers=256MB"
    start)
  if [ "$(id -u)" -eq 0 ]; then pg_start=(runuser -u nobody -- "${pg_start[@]}"); fi
  "${pg_start[@]}" >/dev/null
  pg_started=1
  for n in $(seq 0 $((rounds * 2 - 1))); do
    as_pg "$pgbin/createdb" -h "$work/pg" -U sabora "bench$n"
  done
  bench_binaries postgres "postgresql:///bench%n?host=$work/pg&user=sabora"
else
  echo "bench: PostgreSQL is not installed; only SQLite was measured" >&2
fi

echo
printf '%-32s %-10s %-5s %12s %10s %10s %6s\n' endpoint store build "requests/s" p99 "x nginx" cores
for r in "${results[@]}"; do echo "$r"; done
echo "(wrk -t $threads -c $connections -d $duration; nginx: a fixed reply, measured right after"
echo " each row with the same script; cores = nproc on this machine)"
if [ -n "$old" ]; then
  echo
  echo "new against old, row by row: the median of $rounds round(s) each (requests/s and x nginx)"
  printf '%s\n' "${results[@]}" | awk '
    function median(list, n,   a, i, j, t) {
      n = split(list, a, " ")
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    {
      key = substr($0, 1, 43); split(substr($0, 44), f, " ")
      side = f[1] ~ /^new/ ? "new" : "old"
      rps[key, side] = rps[key, side] " " f[2]
      if (f[4] != "-") ratio[key, side] = ratio[key, side] " " f[4]
      if (!(key in seen)) { seen[key] = 1; keys[++n] = key }
    }
    END {
      for (i = 1; i <= n; i++) {
        k = keys[i]
        if (rps[k, "old"] == "") continue
        a = median(rps[k, "new"]); b = median(rps[k, "old"])
        line = sprintf("%s %12d %12d %+7.1f %%", k, a, b, (a / b - 1) * 100)
        if (ratio[k, "new"] != "" && ratio[k, "old"] != "")
          line = line sprintf("   %.2f against %.2f x nginx", median(ratio[k, "new"]), median(ratio[k, "old"]))
        print line
      }
    }'
fi
echo
for r in "${crowds[@]}"; do echo "$r"; done
echo
echo "fdatasync on the stores' disk, one thread: $disk"
echo "SQLite alone, one thread, $connections updates a commit: $store_writes"
disk_rps=$(awk '{for (i = 1; i < NF; i++) if ($i == "syncs/s") print $(i + 1)}' <<<"$disk")
alone_rps=$(awk '{for (i = 1; i < NF; i++) if ($i == "writes/s") print $(i + 1)}' <<<"$store_writes")
for r in "${limits[@]}"; do
  if [[ $r == *"syncs in"*"/s,"* ]]; then
    ours=$(sed -E 's/.*syncs in [0-9]+s \(([0-9]+)\/s,.*/\1/' <<<"$r")
    r="$r; $(awk -v a="$ours" -v b="$disk_rps" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}') x the disk's syncs/s"
  fi
  # A SQLite write row against what $connections clients a sync allow at the disk's pace, and
  # against the store alone.
  if [[ $r == *" sqlite writes with changing values: "* ]]; then
    ours=$(sed -E 's/.*changing values: ([0-9]+)\/s.*/\1/' <<<"$r")
    r="$r; $(awk -v a="$ours" -v b="$disk_rps" -v c="$connections" -v s="$alone_rps" \
      'BEGIN {printf "%.2f of %d a sync at the disk'"'"'s pace, %.2f x SQLite alone", (b > 0 ? a / (b * c) : 0), c, (s > 0 ? a / s : 0)}')"
  fi
  echo "$r"
done
