#!/usr/bin/env bash
# Builds the Debian package: a Release build without tests, demo or benchmarks in build-package/,
# then cpack -G DEB. Install it with: apt install ./build-package/zandrel_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-package"
# dpkg-shlibdeps (dpkg-dev) and file find the libraries the programs need.
"$root/scripts/setup.sh" dpkg-dev file
"$root/scripts/build.sh" "$build" Release \
  -DZANDREL_BUILD_TESTS=OFF -DZANDREL_BUILD_DEMO=OFF -DZANDREL_BUILD_BENCH=OFF
rm -f "$build"/zandrel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/zandrel_*.deb)"
echo "$deb"
dpkg-deb --field "$deb" Package Version Depends Recommends
