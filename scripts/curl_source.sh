#!/usr/bin/env bash
# Debian's own source of the libcurl that is installed (libcurl4-openssl-dev), with Debian's
# patches applied, unpacked once into the cache folder; the build makes from it a libcurl of
# HTTP and HTTPS only, linked into the programs (see cmake/curl.cmake for why).
#   scripts/curl_source.sh           fetches it when it is not there yet; prints its folder
#   scripts/curl_source.sh --cached  prints its folder when it is there, else nothing (no network)
# Exits non-zero, with the reason on standard error, when it cannot be had; the build then links
# the installed shared libcurl instead.
set -euo pipefail

cache="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/zandrel/curl-source"
version="$(dpkg-query -W -f='${Version}' libcurl4-openssl-dev 2>/dev/null || true)"
if [ -z "$version" ]; then
  echo "curl_source: libcurl4-openssl-dev is not installed" >&2
  exit 1
fi
folder="$cache/$version"

if [ -f "$folder/src/CMakeLists.txt" ] && [ -f "$folder/done" ]; then
  echo "$folder/src"
  exit 0
fi
if [ "${1:-}" = --cached ]; then exit 0; fi

for tool in apt-get dpkg-source; do
  if ! command -v "$tool" >/dev/null; then
    echo "curl_source: $tool is missing (package dpkg-dev)" >&2
    exit 1
  fi
done

# A private source list, package lists and cache: the machine's apt set-up stays as it is. The
# archive's signatures are checked as for any package (apt's trusted keys).
# shellcheck source=/dev/null
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
if [ -z "$codename" ]; then
  echo "curl_source: no VERSION_CODENAME in /etc/os-release" >&2
  exit 1
fi
work="$cache/.work-$$"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/get"
trap 'rm -rf "$work"' EXIT
cat >"$work/sources.list" <<EOF
deb-src http://deb.debian.org/debian $codename main
deb-src http://deb.debian.org/debian $codename-updates main
deb-src http://deb.debian.org/debian-security $codename-security main
EOF
apt_options=(
  -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
  -o "APT::Sandbox::User=$(id -un)" -qq
)
if ! apt-get "${apt_options[@]}" update >"$work/apt.log" 2>&1 ||
  ! (cd "$work/get" && apt-get "${apt_options[@]}" source --download-only "curl=$version") \
    >>"$work/apt.log" 2>&1; then
  echo "curl_source: could not fetch Debian's source of curl $version:" >&2
  tail -n 5 "$work/apt.log" >&2
  exit 1
fi
rm -rf "$folder"
mkdir -p "$folder"
if ! dpkg-source --no-check -x "$work/get"/curl_*.dsc "$folder/src" >"$work/unpack.log" 2>&1; then
  echo "curl_source: could not unpack the source:" >&2
  tail -n 5 "$work/unpack.log" >&2
  rm -rf "$folder"
  exit 1
fi
rm -f "$folder"/*.tar.* # dpkg-source leaves the upstream tarball beside the tree
touch "$folder/done"
echo "$folder/src"
