#!/usr/bin/env bash
# Copies real pages with zandrel-cli (both layouts) and with GNU Wget, then opens every copy with
# zandrel-check, and prints one table: what each tool saved, what the copy still misses or loads
# from the web, and how long the tool took. A development tool: the tests do not run it.
#
#   bench/corpus/corpus.sh [--build DIR] [--keep DIR] [--only ID,ID...] [--list FILE]
#                          [--check PROG] [--host-network]
#
#   --build DIR   build folder holding zandrel-cli (default: $ZANDREL_BUILD, else build/)
#   --keep DIR    keep every copy, log and check result in DIR/ID/ for inspection
#   --only IDS    only these pages (ids of the list, separated by commas)
#   --list FILE   the page list (default bench/corpus/pages.txt beside this script)
#   --check PROG  the copy check program (default: $ZANDREL_CHECK, else zandrel-check in the
#                 build folder or on the PATH; without it the check columns show "-")
#   --host-network  copy in the machine's own network; by default (as root) the server and the
#                 tools run in a private network with only 127.0.0.1, where an address on
#                 another host (CDNs, web fonts) fails at once, so the times do not depend on
#                 how fast the machine's name server gives up
#
# The packages are fetched with `npm pack` once and unpacked into
# ${XDG_CACHE_HOME:-$HOME/.cache}/zandrel-corpus; each site is served by nginx on a free port of
# 127.0.0.1 while its page is copied, and the server is stopped before the copies are checked.
# Columns: exit status, files saved, requests the server answered with 400 or above (wget's
# robots.txt aside), then the check's counts of local files missing and of addresses still
# loaded from the web.
# shellcheck source-path=SCRIPTDIR
set -uo pipefail
export LC_ALL=C.UTF-8

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=corpus_lib.sh
. "$here/corpus_lib.sh"
# shellcheck source=../nginx.sh
. "$root/bench/nginx.sh"
# shellcheck source=../netns.sh
. "$root/bench/netns.sh"

corpus_script corpus "${BASH_SOURCE[0]}" '^set -uo'

build="${ZANDREL_BUILD:-$root/build}"
keep=""
only=""
list="$here/pages.txt"
check="${ZANDREL_CHECK:-}"
host_network=0
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=${2:?}; shift 2 ;;
    --keep) keep=${2:?}; shift 2 ;;
    --only) only=${2:?}; shift 2 ;;
    --list) list=${2:?}; shift 2 ;;
    --check) check=${2:?}; shift 2 ;;
    --host-network) host_network=1; shift ;;
    -h | --help) usage ;;
    *) say "corpus: unknown argument: $1"; usage ;;
  esac
done

cli="$build/zandrel-cli"
[ -x "$cli" ] || die "no $cli (build it: cmake -S . -B build -G Ninja && ninja -C build zandrel-cli)"
[ -r "$list" ] || die "no page list $list"
command -v npm >/dev/null || die "npm is needed to fetch the pages (apt-get install npm)"
command -v wget >/dev/null || die "wget is needed (apt-get install wget)"
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || die "nginx is needed (apt-get install nginx)"
if [ -z "$check" ]; then
  if [ -x "$build/zandrel-check" ]; then
    check="$build/zandrel-check"
  else
    check="$(find "$build" -maxdepth 3 -name zandrel-check -type f -perm -u+x 2>/dev/null | head -n 1)"
    [ -n "$check" ] || check="$(command -v zandrel-check || true)"
  fi
fi
check_note=""
if [ -z "$check" ] || [ ! -x "$check" ]; then
  check=""
  check_note="copy check skipped: zandrel-check is not built (ninja -C $build zandrel-check, or --check PROG)"
fi
corpus_prepare "$list" "$only" zandrel-corpus "$keep" || die "$corpus_error"

tools=(type path wget)
rows="$work/rows.txt"
: >"$rows"

# copy TOOL URL DIR: one copy of URL into the fresh folder DIR; prints "exit milliseconds".
copy() {
  local tool=$1 url=$2 dir=$3 start end status=0
  rm -rf "$dir" "$dir".*
  mkdir -p "$dir"
  start=$(date +%s%N)
  case $tool in
    type | path) "${netns_run[@]}" "$cli" -l "$tool" -o "$dir/index.html" "$url" >"$dir.log" 2>&1 || status=$? ;;
    wget) "${netns_run[@]}" wget -p -k -nv -P "$dir" "$url" >"$dir.log" 2>&1 || status=$? ;;
  esac
  end=$(date +%s%N)
  echo "$status $(((end - start) / 1000000))"
}

# check_copy PAGE_FILE RESULT_BASE: prints "missing web" from the copy check, or "- -".
check_copy() {
  local page=$1 base=$2 status=0
  if [ -z "$check" ]; then
    echo "- -"
    return
  fi
  if [ ! -f "$page" ]; then
    echo "nopage nopage"
    return
  fi
  timeout 300 "$check" --json "$page" >"$base.check.json" 2>"$base.check.err" || status=$?
  if [ "$status" -gt 1 ]; then
    say "corpus: zandrel-check exited with $status on $page ($base.check.err)"
    echo "err err"
  elif command -v jq >/dev/null; then
    jq -r '"\(.missing | length) \(.web | length)"' "$base.check.json" 2>/dev/null || echo "err err"
  else
    timeout 300 "$check" "$page" >"$base.check.txt" 2>/dev/null
    echo "$(grep -c '^缺少：' "$base.check.txt") $(grep -c '^联网：' "$base.check.txt")"
  fi
}

corpus_open "$list" "$host_network" 7200

for id in "${ids[@]}"; do
  page="$(corpus_field "$list" "$id" 4)"
  site="${sites[$id]}"
  say "corpus: $id: $(corpus_description "$list" "$id")"
  nginx_start "$site" "$work/nginx-$id" 1800 || {
    cat "$work/nginx-$id/error.log" >&2
    die "nginx did not start"
  }
  url="http://127.0.0.1:$nginx_port/$page"
  rm -rf "${out:?}/$id"
  mkdir -p "$out/$id"
  declare -A result=()
  for tool in "${tools[@]}"; do
    dir="$out/$id/$tool"
    before=$(wc -l <"$nginx_log")
    read -r status ms < <(copy "$tool" "$url" "$dir")
    sleep 0.2 # nginx logs a request after answering it
    sed -n "$((before + 1)),\$p" "$nginx_log" >"$dir.requests"
    failed=$(awk '$2 >= 400 && $1 != "/robots.txt"' "$dir.requests" | wc -l)
    files=$(find "$dir" -type f | wc -l)
    result[$tool]="$status $files $failed $ms"
    say "  $tool: exit $status, $files files, $failed failed requests, $((ms / 1000)).$(printf '%03d' $((ms % 1000))) s"
  done
  nginx_stop
  for tool in "${tools[@]}"; do
    dir="$out/$id/$tool"
    case $tool in
      wget) page_file="$dir/127.0.0.1:$nginx_port/$page" ;;
      *) page_file="$dir/index.html" ;;
    esac
    read -r missing web < <(check_copy "$page_file" "$dir")
    read -r status files failed ms <<<"${result[$tool]}"
    echo "$id $tool $status $files $failed $missing $web $ms" >>"$rows"
  done
  unset result
done

printf '\nReal pages (%s), served by nginx on 127.0.0.1 in %s:\n' "$(basename "$list")" "$network"
printf '%-16s %-13s %5s %6s %7s %8s %5s %9s\n' page tool exit files failed missing web seconds
while read -r id tool status files failed missing web ms; do
  case $tool in
    type) name="zandrel type" ;;
    path) name="zandrel path" ;;
    *) name="wget -p -k" ;;
  esac
  printf '%-16s %-13s %5s %6s %7s %8s %5s %9.2f\n' "$id" "$name" "$status" "$files" "$failed" \
    "$missing" "$web" "$(awk -v ms="$ms" 'BEGIN { print ms / 1000 }')"
done <"$rows"
if [ -n "$check_note" ]; then printf '(%s)\n' "$check_note"; fi
if [ -n "$keep" ]; then say "corpus: copies, logs and check results kept in $out"; fi
