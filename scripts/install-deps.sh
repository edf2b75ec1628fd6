#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, only those missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libcpp-httplib-dev libboost-dev libssl-dev libcli11-dev libsqlite3-dev
  zlib1g-dev libpqxx-dev libpq-dev postgresql libsodium-dev libfribidi-dev libstb-dev
  libsdl2-dev libimgui-dev fonts-dejavu-core nlohmann-json3-dev
  xvfb xauth imagemagick wrk nginx curl openssl clang-format linux-perf
  emscripten bzip2 chromium chromium-driver python3-selenium python3-cryptography python3-prometheus-client
  clang libfuzzer-14-dev libclang-rt-14-dev
  systemd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1; then
  run=(sudo) # may ask for the user's password
else
  echo "error: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  echo "Install them with your package manager, then run make again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${run[@]}" apt-get update -qq || ! "${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "error: could not install: ${missing[*]}" >&2
  exit 1
fi
