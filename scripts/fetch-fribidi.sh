#!/usr/bin/env bash
# The FriBidi sources for the WebAssembly build, from Debian's own source package, cached under
# the build folder. apt gets a private source list (deb-src entries copied from the system's
# Debian sources), so the machine's apt set-up stays as it is.
# Usage: scripts/fetch-fribidi.sh BUILD_DIR   -> prints the source folder
set -euo pipefail

build=${1:-build}
cache="$(mkdir -p "$build" && cd "$build" && pwd)/fribidi-src"
version=$(dpkg-query -W -f='${source:Upstream-Version}' libfribidi-dev 2>/dev/null || true)
version=${version:-1.0.8}
done_mark="$cache/fribidi-$version/.unpacked"
if [ -f "$done_mark" ]; then
  echo "$cache/fribidi-$version"
  exit 0
fi

apt_dir="$cache/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial"
found=""
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  grep -q 'debian' "$sources" || continue
  sed 's/^Types:.*/Types: deb-src/' "$sources" >"$apt_dir/parts/$(basename "$sources")"
  found=1
done
if [ -f /etc/apt/sources.list ] && grep -q '^deb .*debian' /etc/apt/sources.list; then
  grep '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$apt_dir/parts/debian.list"
  found=1
fi
[ -n "$found" ] || { echo "fetch-fribidi: no Debian apt sources found to copy" >&2; exit 1; }

apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" -qq update >&2
# apt checks the downloaded files against the signed source index before it keeps them.
wanted=$(dpkg-query -W -f='${Version}' libfribidi-dev 2>/dev/null || true)
cd "$cache"
if ! apt-get "${apt_options[@]}" -qq source --download-only "fribidi${wanted:+=$wanted}" >&2; then
  apt-get "${apt_options[@]}" -qq source --download-only fribidi >&2
fi
cd - >/dev/null
orig=$(ls "$cache"/fribidi_"$version".orig.tar.* 2>/dev/null | head -n 1)
[ -n "$orig" ] || { echo "fetch-fribidi: the source package holds no fribidi $version" >&2; exit 1; }
rm -rf "$cache/fribidi-$version"
tar -xf "$orig" -C "$cache"
[ -f "$cache/fribidi-$version/lib/fribidi.h" ] || { echo "fetch-fribidi: unexpected sources" >&2; exit 1; }
touch "$done_mark"
echo "$cache/fribidi-$version"
