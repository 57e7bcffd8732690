#!/usr/bin/env bash
# Speed and memory of zandrel-cli next to GNU Wget (--page-requisites --convert-links), in one run:
#   1. the bench site (68 files: stylesheets with a three-deep @import chain and the images they
#      name, web fonts, scripts that name a stylesheet and images, a Flash banner), served on
#      127.0.0.1 with a fixed delay per request (20 ms and 50 ms); zandrel-cli --jobs 1,
#      zandrel-cli with its default jobs and wget, each run 5 times into fresh folders;
#   2. the large page (about 2 MB, 5,000 references of every kind, 3,900 distinct files), served
#      by nginx without delay; zandrel-cli and wget, 3 runs each, and the files each one saved;
#   3. real pages of the corpus (bench/corpus/pages.txt: published templates, fetched once with
#      npm into the corpus cache), served by nginx without delay and with a fixed delay per
#      request (50 ms); zandrel-cli and wget, 5 runs each. They run in a private network with
#      only 127.0.0.1 (as root), so their CDN addresses fail at once. Per page: the requests each
#      tool made and how many of them failed (status 400 and above); the copy check reports what
#      a copy still misses, not what the original page loads, so there is no column for a
#      browser's own requests;
#   4. scan_bench: the page scanners and the page rewriting on that large page, in memory, and
#      the stylesheet scans of the corpus's largest minified stylesheets;
#   5. stylesheet_bench: the stylesheet scans and rewriting on real stylesheets over 1 MB.
# Prints medians of wall-clock and CPU time (user + system), ratios to wget and peak memory
# (/usr/bin/time %M), then the verdicts. Wall-clock times on a machine shared with other work
# are noisy; the CPU times are steadier.
#
#   bench/run.sh
# Settings (environment): BENCH_BUILD (build folder, default build-bench), BENCH_SITE_RUNS (5),
# BENCH_BIG_RUNS (3), BENCH_DELAYS ("20 50"), BENCH_SCAN_ROUNDS (3), BENCH_KEEP=1 keeps the
# temporary folder with every saved copy and log; BENCH_CORPUS_PAGES (page ids, default every
# page of the list; empty: no real pages), BENCH_CORPUS_RUNS (5),
# BENCH_CORPUS_DELAYS ("0 50"; 0 is nginx), BENCH_STYLESHEETS ("ID:PATH ..." inside the pages'
# packages, default the two stylesheets over 1 MB of adminlte and fomantic).
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=corpus/corpus_lib.sh
. "$root/bench/corpus/corpus_lib.sh"
build="${BENCH_BUILD:-$root/build-bench}"
site_runs="${BENCH_SITE_RUNS:-5}"
big_runs="${BENCH_BIG_RUNS:-3}"
delays="${BENCH_DELAYS:-20 50}"
scan_rounds="${BENCH_SCAN_ROUNDS:-3}"
corpus_pages="${BENCH_CORPUS_PAGES-$(corpus_ids "$root/bench/corpus/pages.txt" | tr '\n' ' ')}"
corpus_runs="${BENCH_CORPUS_RUNS:-5}"
corpus_delays="${BENCH_CORPUS_DELAYS:-0 50}"
stylesheets="${BENCH_STYLESHEETS-adminlte:dist/css/adminlte.min.css fomantic:dist/semantic.min.css}"
corpus_list="$root/bench/corpus/pages.txt"
server_seconds=3600 # every server stops by itself after this long
# shellcheck source=nginx.sh
. "$root/bench/nginx.sh"
# shellcheck source=netns.sh
. "$root/bench/netns.sh"

say() { printf '%s\n' "$*" >&2; }
die() {
  say "bench: $*"
  exit 1
}

# --- Tools -------------------------------------------------------------------------------------
apt_install() {
  say "bench: installing $*"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
  elif command -v sudo >/dev/null; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
  else
    die "missing packages ($*) and no way to install them (not root, no sudo)"
  fi
}
missing=()
command -v wget >/dev/null || missing+=(wget)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || missing+=(nginx)
[ -x /usr/bin/time ] || missing+=(time)
command -v cmake >/dev/null || missing+=(cmake)
command -v ninja >/dev/null || missing+=(ninja-build)
command -v c++ >/dev/null || missing+=(g++)
command -v pkg-config >/dev/null || missing+=(pkg-config)
pkg-config --exists cpp-httplib 2>/dev/null || missing+=(libcpp-httplib-dev)
pkg-config --exists libcurl 2>/dev/null || missing+=(libcurl4-openssl-dev)
if [ ${#missing[@]} -gt 0 ]; then apt_install "${missing[@]}"; fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
if [ -n "$corpus_pages$stylesheets" ] && ! command -v npm >/dev/null; then
  say "bench: npm is missing: no real pages (apt-get install npm)"
  corpus_pages=""
  stylesheets=""
fi

# --- Temporary folder, servers and build ----------------------------------------------------
work="$(mktemp -d "${TMPDIR:-/tmp}/zandrel-bench.XXXXXX")"
server_pid=""
nginx_pid=""
stop_servers() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  server_pid=""
  nginx_pid=""
}
cleanup() {
  stop_servers
  netns_stop
  if [ "${BENCH_KEEP:-0}" = 1 ]; then say "bench: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say "bench: building (Release) in $build"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANDREL_BUILD_GUI=OFF \
  -DZANDREL_BUILD_TESTS=OFF -DZANDREL_BUILD_DEMO=OFF &&
  ninja -C "$build" -j2 zandrel-cli site_gen delay_server scan_bench stylesheet_bench; } >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log" >&2
  die "build failed"
fi
cli="$build/zandrel-cli"

"$build/bench/site_gen" "$work/www" >"$work/sites.txt"

# delay_server on a free port with DELAY ms per request, serving ROOT (default the generated
# sites); sets server_port and server_log.
start_delay_server() {
  local delay=$1 served="${2:-$work/www}" portfile="$work/delay-$1.port"
  server_log="$work/delay-$1.log"
  : >"$server_log"
  rm -f "$portfile"
  "${netns_run[@]}" "$build/bench/delay_server" "$served" "$portfile" "$delay" "$server_seconds" \
    "$server_log" &
  server_pid=$!
  for _ in $(seq 100); do
    [ -s "$portfile" ] && break
    sleep 0.05
  done
  [ -s "$portfile" ] || die "delay_server did not start"
  server_port="$(cat "$portfile")"
}

# nginx on a free port of 127.0.0.1 serving ROOT (default the generated sites); sets
# nginx_port and nginx_log.
start_nginx() {
  if ! nginx_start "${1:-$work/www}" "$work/nginx" "$server_seconds"; then
    cat "$work/nginx/error.log" >&2 || true
    die "nginx did not start"
  fi
}

# --- Measuring ---------------------------------------------------------------------------------
# run_tool TOOL URL DIR: one download of URL into the fresh folder DIR; prints
# "ms peak_kb status cpu_ms".
run_tool() {
  local tool=$1 url=$2 dir=$3 start end status=0
  rm -rf "$dir"
  mkdir -p "$dir"
  start=$(date +%s%N)
  case $tool in
    z1) /usr/bin/time -f "%M %U %S" -o "$dir.time" "${netns_run[@]}" "$cli" --jobs 1 -o "$dir/index.html" "$url" >"$dir.log" 2>&1 || status=$? ;;
    zd) /usr/bin/time -f "%M %U %S" -o "$dir.time" "${netns_run[@]}" "$cli" -o "$dir/index.html" "$url" >"$dir.log" 2>&1 || status=$? ;;
    wg) /usr/bin/time -f "%M %U %S" -o "$dir.time" "${netns_run[@]}" wget -q --page-requisites --convert-links -e robots=off \
      -P "$dir" "$url" >"$dir.log" 2>&1 || status=$? ;;
  esac
  end=$(date +%s%N)
  local kb user system
  read -r kb user system < <(tail -n 1 "$dir.time")
  echo "$(((end - start) / 1000000)) $kb $status $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", (u + s) * 1000 }')"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -n | tail -n 1; }
tool_name() {
  case $1 in
    z1) echo "zandrel-cli --jobs 1" ;;
    zd) echo "zandrel-cli (8 jobs)" ;;
    wg) echo "wget -p -k" ;;
  esac
}

# measure LABEL URL LOG RUNS TOOLS...: RUNS rounds, the tools in turn in every round, each into
# a fresh folder; results in $work/LABEL-TOOL.txt ("ms peak_kb status requests files failed
# cpu_ms" a line).
measure() {
  local label=$1 url=$2 log=$3 runs=$4 round tool before after dir cpu failed
  shift 4
  for round in $(seq "$runs"); do
    for tool in "$@"; do
      dir="$work/out/$label-$tool-$round"
      before=$(wc -l <"$log")
      read -r ms kb status cpu < <(run_tool "$tool" "$url" "$dir")
      sleep 0.2 # the server logs a request after answering it
      after=$(wc -l <"$log")
      [ "$status" = 0 ] || say "bench: $(tool_name "$tool") exited with $status ($dir.log)"
      sed -n "$((before + 1)),${after}p" "$log" >"$dir.requests"
      failed=$(awk '$2 >= 400' "$dir.requests" | wc -l)
      echo "$ms $kb $status $((after - before)) $(find "$dir" -type f | wc -l) $failed $cpu" \
        >>"$work/$label-$tool.txt"
      say "  $label round $round: $(tool_name "$tool"): ${ms} ms, $((kb / 1024)) MB"
    done
  done
}

col() { awk -v c="$1" '{ print $c }' "$2"; }

# table LABEL TITLE TOOLS...: medians, ratio to wget, peak memory, requests and files saved.
table() {
  local label=$1 title=$2 tool file wget_ms
  shift 2
  wget_ms=$(col 1 "$work/$label-wg.txt" | median)
  printf '\n%s\n' "$title"
  printf '  %-22s %10s %9s %9s %11s %9s %7s %7s\n' "tool" "median s" "vs wget" "CPU s" "peak MB" \
    "requests" "failed" "files"
  for tool in "$@"; do
    file="$work/$label-$tool.txt"
    awk -v name="$(tool_name "$tool")" -v ms="$(col 1 "$file" | median)" -v w="$wget_ms" \
      -v kb="$(col 2 "$file" | maximum)" -v req="$(col 4 "$file" | median)" \
      -v files="$(col 5 "$file" | median)" -v failed="$(col 6 "$file" | median)" \
      -v cpu="$(col 7 "$file" | median)" \
      'BEGIN { printf "  %-22s %10.3f %8.2fx %9.3f %11.1f %9d %7d %7d\n", name, ms / 1000, ms / w, cpu / 1000, kb / 1024, req, failed, files }'
  done
}

# --- 1. The bench site with delays -------------------------------------------------------------
say "bench: $(head -n 1 "$work/sites.txt")"
for delay in $delays; do
  start_delay_server "$delay"
  url="http://127.0.0.1:$server_port/site/index.html"
  say "bench: bench site, $delay ms per request, $site_runs runs each"
  # One unmeasured round: the programs and the served files are in the page cache after it.
  for tool in z1 zd wg; do run_tool "$tool" "$url" "$work/out/warm-$tool" >/dev/null; done
  measure "site$delay" "$url" "$server_log" "$site_runs" z1 zd wg
  stop_servers
done

# --- 2. The large page with nginx --------------------------------------------------------------
say "bench: $(tail -n 1 "$work/sites.txt")"
start_nginx
big_url="http://127.0.0.1:$nginx_port/big/index.html"
say "bench: large page, nginx without delay, $big_runs runs each"
measure big "$big_url" "$nginx_log" "$big_runs" zd wg
stop_servers

# The files each tool saved (last run), by name; wget keeps a query in its file names.
z_dir="$work/out/big-zd-$big_runs"
w_dir="$work/out/big-wg-$big_runs"
find "$z_dir" -type f -printf '%f\n' | sort -u >"$work/big-zd.names"
find "$w_dir" -type f -printf '%f\n' | sed 's/?.*//' | sort -u >"$work/big-wg.names"
comm -13 "$work/big-zd.names" "$work/big-wg.names" >"$work/big-missing.names"
comm -23 "$work/big-zd.names" "$work/big-wg.names" >"$work/big-extra.names"
# The addresses each tool fetched (last run), from the server's log.
awk '{ print $1 }' "$z_dir.requests" | sort -u >"$work/big-zd.urls"
awk '{ print $1 }' "$w_dir.requests" | sort -u >"$work/big-wg.urls"
comm -13 "$work/big-zd.urls" "$work/big-wg.urls" >"$work/big-missing.urls"
failed_requests=$(cat "$z_dir.requests" "$w_dir.requests" | awk '$2 >= 400' | wc -l)

# --- 3. Real pages ------------------------------------------------------------------------------
# The packages are fetched (once, into the corpus cache) before the private network starts.
declare -A real_site=()
real_ids=()
for id in $corpus_pages; do
  if real_site[$id]="$(corpus_site "$corpus_list" "$id")"; then
    real_ids+=("$id")
  else
    say "bench: real page $id skipped: its package could not be fetched"
  fi
done
if [ ${#real_ids[@]} -gt 0 ]; then
  netns_start "$server_seconds" ||
    say "bench: no private network (needs root, unshare, nsenter): CDN addresses wait on the name server"
  for id in "${real_ids[@]}"; do
    page="$(corpus_field "$corpus_list" "$id" 4)"
    for delay in $corpus_delays; do
      if [ "$delay" = 0 ]; then
        start_nginx "${real_site[$id]}"
        url="http://127.0.0.1:$nginx_port/$page"
        log=$nginx_log
      else
        start_delay_server "$delay" "${real_site[$id]}"
        url="http://127.0.0.1:$server_port/$page"
        log=$server_log
      fi
      say "bench: real page $id, $delay ms per request, $corpus_runs runs each"
      for tool in zd wg; do run_tool "$tool" "$url" "$work/out/warm-$tool" >/dev/null; done
      measure "real-$id-$delay" "$url" "$log" "$corpus_runs" zd wg
      stop_servers
    done
  done
  netns_stop
fi

# --- 4. Scanning and rewriting the large page in memory ----------------------------------------
# With the corpus of published pages there, also the stylesheet scans of its largest minified
# stylesheets (up to 1.5 MB).
stylesheet_args=()
corpus="${XDG_CACHE_HOME:-$HOME/.cache}/zandrel-corpus/sites"
if [ -d "$corpus" ]; then
  while read -r css; do stylesheet_args+=(--stylesheet "$css"); done < <(
    find "$corpus" -name '*.min.css' -size -1537k -printf '%s %p\n' 2>/dev/null | sort -rn |
      awk '!seen[$1]++ { print $2 }' | head -n 2)
fi
say "bench: scan_bench ($scan_rounds rounds)"
"$build/bench/scan_bench" "$scan_rounds" "${stylesheet_args[@]}" >"$work/scan.txt"

# --- 5. Scanning and rewriting real stylesheets in memory --------------------------------------
stylesheet_files=()
for entry in $stylesheets; do
  if site="$(corpus_site "$corpus_list" "${entry%%:*}")" && [ -f "$site/${entry#*:}" ]; then
    stylesheet_files+=("$site/${entry#*:}")
  else
    say "bench: stylesheet $entry skipped: not in the corpus"
  fi
done
if [ ${#stylesheet_files[@]} -gt 0 ]; then
  say "bench: stylesheet_bench ($scan_rounds rounds)"
  "$build/bench/stylesheet_bench" --rounds "$scan_rounds" "${stylesheet_files[@]}" >"$work/stylesheets.txt"
fi

# --- Report ------------------------------------------------------------------------------------
echo "Zandrel benchmark: $(nproc) cores, $(wget --version | head -n 1 | awk '{ print $1, $2, $3 }'), $("$nginx_bin" -v 2>&1 | sed 's/.*: //')"
echo "bench site: $(head -n 1 "$work/sites.txt" | sed 's/^site: //')"
for delay in $delays; do
  table "site$delay" "Bench site, $delay ms per request, median of $site_runs runs:" z1 zd wg
done
table big "Large page, nginx, no delay, median of $big_runs runs ($(tail -n 1 "$work/sites.txt" | sed 's/^big: //')):" zd wg
echo
echo "Large page, saved files (last run): zandrel-cli $(wc -l <"$work/big-zd.names") names, wget $(wc -l <"$work/big-wg.names") names;"
echo "  saved by wget but not by zandrel-cli: $(wc -l <"$work/big-missing.names")$(head -n 5 "$work/big-missing.names" | tr '\n' ' ' | sed 's/^./ (&/; s/ $/)/')"
echo "  saved by zandrel-cli but not by wget: $(wc -l <"$work/big-extra.names")"
echo "  addresses fetched by wget but not by zandrel-cli: $(wc -l <"$work/big-missing.urls"); failed requests (status >= 400): $failed_requests"
for id in "${real_ids[@]}"; do
  for delay in $corpus_delays; do
    if [ "$delay" = 0 ]; then how="nginx, no delay"; else how="$delay ms per request"; fi
    table "real-$id-$delay" "Real page $id ($(corpus_field "$corpus_list" "$id" 2) $(corpus_field "$corpus_list" "$id" 3), $(corpus_field "$corpus_list" "$id" 4)), $how, median of $corpus_runs runs:" zd wg
  done
done
echo
echo "scan_bench:"
sed 's/^/  /' "$work/scan.txt"
if [ -s "$work/stylesheets.txt" ]; then
  echo
  echo "stylesheet_bench:"
  sed 's/^/  /' "$work/stylesheets.txt"
fi

# --- Verdicts ----------------------------------------------------------------------------------
verdict() { if [ "$1" = 1 ]; then echo "  PASS  $2"; else echo "  FAIL  $2"; fi; }
echo
echo "Targets:"
last_delay="${delays##* }"
if [ -f "$work/site50-zd.txt" ]; then
  zd=$(col 1 "$work/site50-zd.txt" | median)
  wg=$(col 1 "$work/site50-wg.txt" | median)
  verdict "$(awk -v a="$zd" -v b="$wg" 'BEGIN { print (a * 3 <= b) ? 1 : 0 }')" \
    "bench site, 50 ms: zandrel-cli (8 jobs) at most 1/3 of wget's time ($(awk -v a="$zd" -v b="$wg" 'BEGIN { printf "%.2f", a / b }') of it)"
else
  echo "  (no 50 ms run; BENCH_DELAYS=\"$delays\", last $last_delay)"
fi
zd=$(col 1 "$work/big-zd.txt" | median)
wg=$(col 1 "$work/big-wg.txt" | median)
verdict "$(awk -v a="$zd" -v b="$wg" 'BEGIN { print (a <= 0.6 * b) ? 1 : 0 }')" \
  "large page: zandrel-cli at most 0.6 of wget's time ($(awk -v a="$zd" -v b="$wg" 'BEGIN { printf "%.2f s vs %.2f s", a / 1000, b / 1000 }'))"
kb=$(col 2 "$work/big-zd.txt" | maximum)
verdict "$(awk -v k="$kb" 'BEGIN { print (k < 50 * 1024) ? 1 : 0 }')" \
  "large page: zandrel-cli peaks under 50 MB ($(awk -v k="$kb" 'BEGIN { printf "%.1f MB", k / 1024 }'))"
verdict "$([ -s "$work/big-missing.names" ] || [ -s "$work/big-missing.urls" ] && echo 0 || echo 1)" \
  "large page: zandrel-cli saves every file wget saves"
# Real pages: at 0 ms no slower than wget where wget saves 10 files or more, at 50 ms at most a
# third of its time where it saves 30 or more.
for id in "${real_ids[@]}"; do
  for delay in $corpus_delays; do
    z="$work/real-$id-$delay-zd.txt"
    w="$work/real-$id-$delay-wg.txt"
    if [ ! -f "$z" ] || [ ! -f "$w" ]; then continue; fi
    zd=$(col 1 "$z" | median)
    wg=$(col 1 "$w" | median)
    files=$(col 5 "$w" | median)
    if [ "$delay" = 0 ] && [ "${files%.*}" -ge 10 ]; then
      verdict "$(awk -v a="$zd" -v b="$wg" 'BEGIN { print (a <= b) ? 1 : 0 }')" \
        "$id, no delay: zandrel-cli no slower than wget ($(awk -v a="$zd" -v b="$wg" 'BEGIN { printf "%.3f s vs %.3f s", a / 1000, b / 1000 }'))"
    elif [ "$delay" != 0 ] && [ "${files%.*}" -ge 30 ]; then
      verdict "$(awk -v a="$zd" -v b="$wg" 'BEGIN { print (a * 3 <= b) ? 1 : 0 }')" \
        "$id, $delay ms: zandrel-cli at most 1/3 of wget's time ($(awk -v a="$zd" -v b="$wg" 'BEGIN { printf "%.2f", a / b }') of it)"
    fi
  done
done
