#!/usr/bin/env bash
# make run: the demo server on its embedded SQLite store with demo data, serving the browser app
# when it is built, then the app's window when there is a display.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mkdir -p run
server="$build/server/sabora-server"
app="$build/hosts/main/sabora"
db="sqlite:run/sabora.db"
port=8080

# run/sabora.db outlives a checkout: one an older server made is upgraded first (after a
# backup of it beside it, in run/); a current one is left as it is.
"$server" admin --db "$db" migrate
"$server" admin --db "$db" demo >/dev/null

listen="127.0.0.1:$port"
web=()
if [ -f "$build/web/index.html" ]; then
  # A phone on the same network reaches the server only on the machine's own address.
  listen="0.0.0.0:$port"
  web=(--web "$build/web")
fi
"$server" serve --db "$db" --listen "$listen" --picture docs/demo-picture.png "${web[@]}" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT

# The app's probe waits for the server on its own; give it a moment to open its port.
for _ in $(seq 50); do
  (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
  sleep 0.1
done

if [ ${#web[@]} -gt 0 ]; then
  echo "The app in a browser: http://127.0.0.1:$port/app/"
  for address in $(hostname -I 2>/dev/null); do
    case "$address" in *:*) continue ;; esac # IPv6 addresses need brackets; the IPv4 one serves
    echo "On a phone on the same network: http://$address:$port/app/"
  done
  echo "(plain HTTP with the demo accounts: for a trusted network only)"
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ ${#web[@]} -gt 0 ]; then
    echo "No display found: serving the browser app only; Ctrl-C stops the server."
    wait "$server_pid"
    exit 0
  fi
  echo "No display found: running the app under xvfb-run would show nothing."
  echo "Use '$app --headless' to drive it from a script, or run 'make run' on a desktop."
  exit 1
fi
"$app" --log run/sabora.log
