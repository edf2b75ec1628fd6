#!/usr/bin/env bash
# Builds the browser app into BUILD/web (index.html, sabora.js, sabora.wasm, the page's own
# files, the manifest and icons) with Emscripten, from an emcmake build folder BUILD/web-build;
# then its service worker, sw.js, which carries the hash of the app's shell files.
# Usage: scripts/build-web.sh BUILD_DIR [--if-installed]
#   --if-installed: say so and succeed when Emscripten is not installed (make run, make test).
set -euo pipefail

build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v emcmake >/dev/null 2>&1; then
  if [ "${2:-}" = "--if-installed" ]; then
    echo "Emscripten is not installed: the browser app is not built (its tests will skip)."
    exit 0
  fi
  echo "build-web: Emscripten is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
# Debian's Emscripten runs its JavaScript tools with the system's node modules.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$build"
build=$(cd "$build" && pwd)
fribidi=$("$top/scripts/fetch-fribidi.sh" "$build")
emcmake cmake -S "$top/hosts/web" -B "$build/web-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSABORA_FRIBIDI_SOURCE="$fribidi" -DSABORA_WEB_OUT="$build/web" \
  ${SABORA_WERROR:+-DSABORA_WERROR="$SABORA_WERROR"} >/dev/null
cmake --build "$build/web-build" -j "${JOBS:-$(nproc)}"

# The shell the worker keeps for offline use, and its version: the first 64 bits of the SHA-256
# of sha256sum's lines for those files, which the worker checks again on what it downloads.
# Any change to one of them changes sw.js, and so installs the new build beside the old one.
shell=(index.html sabora.css page.js sabora.js sabora.wasm manifest.webmanifest icon-192.png icon-512.png)
version=$(cd "$build/web" && sha256sum "${shell[@]}" | sha256sum | cut -c1-16)
list=$(printf "'%s', " "${shell[@]}")
sed -e "s/@SHELL_VERSION@/$version/" -e "s/@SHELL_FILES@/${list%, }/" "$top/hosts/web/page/sw.js" \
  > "$build/web/sw.js.part"
if cmp -s "$build/web/sw.js.part" "$build/web/sw.js"; then
  rm "$build/web/sw.js.part"
else
  mv "$build/web/sw.js.part" "$build/web/sw.js"
fi
