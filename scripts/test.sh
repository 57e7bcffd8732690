#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero when any test fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Beyond what building and running need: GoogleTest and the local HTTP server of the tests,
# clang and its fuzzing runtime, a virtual display, and the validators of the install test.
"$root/scripts/setup.sh" \
  libgtest-dev libcpp-httplib-dev \
  clang libclang-rt-14-dev \
  xvfb xauth \
  desktop-file-utils appstream man-db
"$root/scripts/check_layers.sh"
"$root/scripts/build.sh" "$root/build"

export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}"
cd "$root/build"
ctest --output-on-failure --timeout 600 -j 2

if [ -x "$root/scripts/fuzz.sh" ]; then
  "$root/scripts/fuzz.sh" 20
fi
