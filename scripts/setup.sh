#!/usr/bin/env bash
# Installs the Debian packages Zandrel needs to build and run, plus any packages named on the
# command line (scripts/test.sh names the test and fuzz packages, scripts/package.sh the
# packaging tools). Only packages: nothing else is fetched, and the build links the libraries as
# the distribution ships them. Quick when all are present; the package lists are refreshed only
# when something is missing.
#   scripts/setup.sh [PACKAGE...]
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libcurl4-openssl-dev ca-certificates
  qt6-base-dev qt6-webengine-dev libqt6svg6
  qt6-httpserver-dev
  # Debian 12's qt6-httpserver-dev needs it for its CMake files but does not depend on it.
  qt6-websockets-dev
  fonts-noto-cjk
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "安装缺少的软件包: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
