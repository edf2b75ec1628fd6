#!/usr/bin/env bash
# make run: the demo server on its embedded SQLite store with demo data, then the app's window.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mkdir -p run
server="$build/server/sabora-server"
app="$build/hosts/main/sabora"
db="sqlite:run/sabora.db"

"$server" admin --db "$db" demo >/dev/null
"$server" serve --db "$db" --listen 127.0.0.1:8080 --picture docs/demo-picture.png &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT

# The app's probe waits for the server on its own; give it a moment to open its port.
for _ in $(seq 50); do
  (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null && break
  sleep 0.1
done

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running the app under xvfb-run would show nothing."
  echo "Use '$app --headless' to drive it from a script, or run 'make run' on a desktop."
  exit 1
fi
"$app" --log run/sabora.log
