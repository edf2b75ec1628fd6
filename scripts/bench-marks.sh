# The marks rows of scripts/bench.sh, sourced by it (its helpers and variables: run_wrk, lua_post,
# results, limits, work, base, bin, label):
#   Get_All_Marks.php beside Student_Mode.php: the student's whole year against one month;
#   Save_Mark_Sheet.php of 200 rows: the server's own time per save, from its request metrics
#   (first byte to reply written, the wait for the write's commit included).

bench_marks_reads() { # STORE STUDENT_COOKIE
  lua_post "$work/all_marks.lua" "$2" "ID=1001&Teacher=Teacher_Alpha"
  run_wrk "$1" Get_All_Marks.php "$work/all_marks.lua"
}

# The sum and count of the server's request time for one endpoint, as /metrics gives them.
endpoint_seconds() { # ENDPOINT -> "SUM COUNT"
  curl -s "$base/metrics" | awk -v e="endpoint=\"/$1\"" '
    index($0, "sabora_http_request_duration_seconds_sum{") == 1 && index($0, e) { s = $2 }
    index($0, "sabora_http_request_duration_seconds_count{") == 1 && index($0, e) { c = $2 }
    END { printf "%s %s\n", s + 0, c + 0 }'
}

# A class of 200 students of the demo teacher, seeded for this row alone (the school rows after
# it count them among theirs); each save sends all 200 under the next of 20 keys, with a value
# that differs from the one the thread stored there last.
lua_sheet_save() { # FILE COOKIE IDS_FILE
  cat >"$1" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Cookie"] = "$2"
local ids = {}
for line in io.lines("$3") do
  local id = line:match("^(%d+) ")
  if id then ids[#ids + 1] = id end
end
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
  local parts = {"AdminID=9001&Key=" .. key .. "&Count=" .. #ids}
  for k = 1, #ids do parts[#parts + 1] = "ID" .. (k - 1) .. "=" .. ids[k] end
  for k = 1, #ids do parts[#parts + 1] = "Mark" .. (k - 1) .. "=" .. value end
  return wrk.format(nil, "/Save_Mark_Sheet.php", nil, table.concat(parts, "&"))
end
LUA
}

bench_marks_save() { # STORE DB_URL STAFF_COOKIE
  local class="$work/class-$1-$label.txt" before after took
  rm -f "$class"
  "$bin" admin --db "$2" bench-seed --students 200 --tokens "$class" >/dev/null
  lua_sheet_save "$work/sheet_save.lua" "$3" "$class"
  before=$(endpoint_seconds Save_Mark_Sheet.php)
  ROW="Save_Mark_Sheet.php (200 rows)" run_wrk "$1" Save_Mark_Sheet.php "$work/sheet_save.lua" no-nginx
  after=$(endpoint_seconds Save_Mark_Sheet.php)
  took=$(awk -v b="$before" -v a="$after" 'BEGIN {
    split(b, x, " "); split(a, y, " "); n = y[2] - x[2]
    printf "%.2f ms a save (mean of %d)", (n > 0 ? (y[1] - x[1]) * 1000 / n : 0), n }')
  limits+=("$label $1 Save_Mark_Sheet.php of 200 rows: $last_rps saves/s, server time $took")
  echo "  ${limits[-1]}" >&2
}
