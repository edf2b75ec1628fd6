#!/bin/sh
# systemd-analyze verify on the service unit, its ExecStart pointed at the built binary (verify
# checks that the program exists). Any message about the unit fails the test. Skipped (77)
# where systemd-analyze is not installed (Debian package systemd) or cannot run here.
set -eu
unit=$1
binary=$2
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "systemd-analyze is not installed (Debian package systemd): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A unit that is surely sound first: if even that fails, this machine cannot verify units.
printf '[Service]\nExecStart=/bin/true\n' >"$work/probe.service"
if ! probe=$(systemd-analyze verify --man=no "$work/probe.service" 2>&1) || [ -n "$probe" ]; then
  echo "systemd-analyze cannot verify units here ($probe): skipped"
  exit 77
fi
sed "s|/usr/local/bin/sabora-server|$binary|g" "$unit" >"$work/sabora-server.service"
if ! out=$(systemd-analyze verify --man=no "$work/sabora-server.service" 2>&1) || [ -n "$out" ]; then
  echo "$out"
  exit 1
fi
echo "systemd-analyze verify: no complaints about $(basename "$unit")"
