#!/usr/bin/env bash
# Configures and builds Zandrel into a build folder:
#   scripts/build.sh [FOLDER] [BUILD_TYPE] [CMAKE_OPTION...]
# e.g. scripts/build.sh build-release Release -DZANDREL_BUILD_TESTS=OFF
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="${1:-$root/build}"
type="${2:-RelWithDebInfo}"
shift $(($# < 2 ? $# : 2))
cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
ninja -C "$folder" -j "$(nproc)"
