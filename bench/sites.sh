#!/usr/bin/env bash
# Site copies (zandrel-cli -r) next to GNU Wget's (wget -r -np -p -k -E), on multi-page templates
# from the npm registry (bench/corpus/sites.txt). Per site, link level and server (nginx without
# delay, delay_server with a fixed delay per request), each tool copies the site from the same
# start address a few times into fresh folders, in a private network with only 127.0.0.1 (as
# root), as bench/run.sh does. The last copy without delay is then looked at: its pages, files and
# links, and every copied page opened with zandrel-check from disk and served from the copy's
# folder, next to the original page checked served from the site's folder. A development tool:
# the tests do not run it.
#
#   bench/sites.sh [--build DIR] [--keep DIR] [--only ID,ID...] [--list FILE] [--levels "1 2"]
#                  [--runs N] [--delays "0 50"] [--max-pages N] [--layout type|path]
#                  [--check-jobs N] [--no-check] [--host-network]
#
#   --build DIR       build folder holding zandrel-cli, zandrel-check and bench/delay_server
#                     (default: $ZANDREL_BUILD, else build/)
#   --keep DIR        keep every copy, log, request list and check result in DIR/ID/
#   --only IDS        only these sites (ids of the list, separated by commas)
#   --list FILE       the site list (default bench/corpus/sites.txt, the format of pages.txt)
#   --levels LIST     link levels (default "1 2": zandrel-cli --level L, wget -l L)
#   --runs N          copies per site, tool, level and delay; times are medians (default 3)
#   --delays LIST     milliseconds per request; 0 is nginx, others delay_server (default "0 50");
#                     the first one's copies are the ones looked at
#   --max-pages N     zandrel-cli --max-pages N (default: its own, 100)
#   --layout NAME     zandrel-cli's layout (default: its own, type)
#   --check-jobs N    copy checks at once (default 1)
#   --no-check        no copy checks (the exact columns show "-")
#   --host-network    copy in the machine's own network
#
# Columns, per site, tool and level:
#   pages         HTML pages saved (files named .html or .htm)
#   exact         pages whose copy displays like the original: both checks of the copied page
#                 (from disk, and served from the copy's folder) find nothing missing and nothing
#                 loaded from the web beyond what the check of the original page (served from
#                 the site's folder) finds; "disk/served" counts follow in parentheses when they
#                 differ
#   links         <a href> of the copied pages that lead to another copied page: local (a file of
#                 the copy that is there) / web (still the site's address) / missing (a local file
#                 that is not there); "unc" counts the links to pages of the site not copied
#   files, MB     files and bytes saved; twice: files whose content another file has too
#   req, fail     requests the server answered for one copy, and those with status 400 or above
#                 (median over the runs of the first delay)
#   T s, x wget   for each delay: median wall time and its ratio to wget's
# After the table: the findings behind every page that is not exact, every link fault, and the
# files saved twice, then the verdicts on the targets (every copied page exact, every link
# between copied pages local, no file saved twice, no more requests than wget, at 50 ms at most
# a third of wget's time).
# shellcheck source-path=SCRIPTDIR
set -uo pipefail
export LC_ALL=C.UTF-8

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=corpus/corpus_lib.sh
. "$root/bench/corpus/corpus_lib.sh"
# shellcheck source=nginx.sh
. "$root/bench/nginx.sh"
# shellcheck source=netns.sh
. "$root/bench/netns.sh"

corpus_script sites "${BASH_SOURCE[0]}" '^# shellcheck source-path'

build="${ZANDREL_BUILD:-$root/build}"
keep=""
only=""
list="$root/bench/corpus/sites.txt"
levels="1 2"
runs=3
delays="0 50"
max_pages=""
layout=""
check_jobs=1
check=1
host_network=0
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=${2:?}; shift 2 ;;
    --keep) keep=${2:?}; shift 2 ;;
    --only) only=${2:?}; shift 2 ;;
    --list) list=${2:?}; shift 2 ;;
    --levels) levels=${2:?}; shift 2 ;;
    --runs) runs=${2:?}; shift 2 ;;
    --delays) delays=${2:?}; shift 2 ;;
    --max-pages) max_pages=${2:?}; shift 2 ;;
    --layout) layout=${2:?}; shift 2 ;;
    --check-jobs) check_jobs=${2:?}; shift 2 ;;
    --no-check) check=0; shift ;;
    --host-network) host_network=1; shift ;;
    -h | --help) usage ;;
    *) say "sites: unknown argument: $1"; usage ;;
  esac
done
for count in "$runs" "$check_jobs" $levels; do
  case $count in '' | *[!0-9]* | 0) die "--runs, --check-jobs and --levels take counts of 1 or more" ;; esac
done
for delay in $delays; do
  case $delay in '' | *[!0-9]*) die "--delays takes milliseconds" ;; esac
done

cli="$build/zandrel-cli"
check_bin="$build/src/browser/zandrel-check"
[ -x "$check_bin" ] || check_bin="$(find "$build" -maxdepth 3 -name zandrel-check -type f -perm -u+x | head -n 1)"
delay_bin="$build/bench/delay_server"
[ -x "$cli" ] || die "no $cli (ninja -C $build zandrel-cli)"
if [ "$check" = 1 ] && { [ -z "$check_bin" ] || [ ! -x "$check_bin" ]; }; then
  die "no zandrel-check in $build (ninja -C $build zandrel-check), or --no-check"
fi
for delay in $delays; do
  [ "$delay" = 0 ] || [ -x "$delay_bin" ] || die "no $delay_bin (ninja -C $build delay_server)"
done
[ -r "$list" ] || die "no site list $list"
command -v wget >/dev/null || die "wget is needed (apt-get install wget)"
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || die "nginx is needed (apt-get install nginx)"
command -v jq >/dev/null || die "jq is needed (apt-get install jq)"
command -v python3 >/dev/null || die "python3 is needed"
corpus_prepare "$list" "$only" zandrel-sites "$keep" || die "$corpus_error"
stats="$root/bench/site_stats.py"
server_seconds=3600 # every server stops by itself after this long

corpus_open "$list" "$host_network" 14400

# --- Servers ------------------------------------------------------------------------------------
delay_pid=""
server_log=""
server_port=""
# start_server DELAY ROOT: nginx for 0, else delay_server; sets server_port and server_log.
start_server() {
  local delay=$1 served=$2 portfile="$work/delay.port"
  if [ "$delay" = 0 ]; then
    nginx_start "$served" "$work/nginx" "$server_seconds" || {
      cat "$work/nginx/error.log" >&2
      die "nginx did not start"
    }
    server_port=$nginx_port
    server_log=$nginx_log
    return
  fi
  server_log="$work/delay.log"
  : >"$server_log"
  rm -f "$portfile"
  ${netns_run[@]+"${netns_run[@]}"} "$delay_bin" "$served" "$portfile" "$delay" "$server_seconds" \
    "$server_log" &
  delay_pid=$!
  for _ in $(seq 100); do
    [ -s "$portfile" ] && break
    sleep 0.05
  done
  [ -s "$portfile" ] || die "delay_server did not start"
  server_port="$(cat "$portfile")"
}
stop_server() {
  nginx_stop
  if [ -n "$delay_pid" ]; then
    kill "$delay_pid" 2>/dev/null || true
    wait "$delay_pid" 2>/dev/null || true
  fi
  delay_pid=""
}
trap 'stop_server; corpus_cleanup' EXIT

# --- Copies -------------------------------------------------------------------------------------
# copy TOOL LEVEL URL DIR: one copy into the fresh folder DIR (log in DIR.log); prints
# "exit milliseconds".
copy() {
  local tool=$1 level=$2 url=$3 dir=$4 start end status=0
  local args=(-r --level "$level")
  [ -z "$max_pages" ] || args+=(--max-pages "$max_pages")
  [ -z "$layout" ] || args+=(-l "$layout")
  rm -rf "$dir" "$dir".*
  mkdir -p "$dir"
  start=$(date +%s%N)
  case $tool in
    zandrel)
      ${netns_run[@]+"${netns_run[@]}"} "$cli" "${args[@]}" -o "$dir/${url##*/}" "$url" \
        >"$dir.log" 2>&1 || status=$?
      ;;
    wget)
      ${netns_run[@]+"${netns_run[@]}"} wget -nv -r -l "$level" -np -p -k -E -P "$dir" "$url" \
        >"$dir.log" 2>&1 || status=$?
      ;;
  esac
  end=$(date +%s%N)
  echo "$status $(((end - start) / 1000000))"
}

# The folder of a copy that stands for the site folder its prefix names: zandrel-cli's copy is
# the start page's folder, wget's the site's root inside a folder named after the host.
copy_root() {
  if [ "$1" = wget ]; then find "$2" -mindepth 1 -maxdepth 1 -type d | head -n 1; else echo "$2"; fi
}
copy_prefix() { if [ "$1" = wget ]; then echo ""; else dirname "$2" | sed 's#^\.$##'; fi; }

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

tools="zandrel wget"
first_delay="${delays%% *}"
rows="$work/rows.txt"
: >"$rows"
details="$work/details.txt"
: >"$details"

# check_page JSON PAGE [OPTION...]: one copy check, its findings in JSON ("err" in it when the
# check could not run).
check_page() {
  local json=$1 page=$2 status=0
  shift 2
  ${netns_run[@]+"${netns_run[@]}"} timeout 120 "$check_bin" --json "$@" "$page" >"$json" \
    2>"$json.err" || status=$?
  if [ "$status" -gt 1 ] || ! jq -e .missing "$json" >/dev/null 2>&1; then
    echo '{"error":true}' >"$json"
  fi
}
# Runs the checks queued in $work/checks.txt ("JSON PAGE OPTION..." a line), check_jobs at once.
run_checks() {
  local json page rest pids=()
  while read -r json page rest; do
    # shellcheck disable=SC2086 # the options are words
    check_page "$json" "$page" $rest </dev/null &
    pids+=($!)
    if [ ${#pids[@]} -ge "$check_jobs" ]; then
      wait "${pids[0]}"
      pids=("${pids[@]:1}")
    fi
  done <"$work/checks.txt"
  [ ${#pids[@]} -eq 0 ] || wait "${pids[@]}"
}

for id in "${ids[@]}"; do
  page="$(corpus_field "$list" "$id" 4)"
  site="${sites[$id]}"
  say "sites: $id: $(corpus_description "$list" "$id")"
  rm -rf "${out:?}/$id"
  mkdir -p "$out/$id"
  declare -A times=() requests=() failed=() statuses=() origin=()
  for delay in $delays; do
    start_server "$delay" "$site"
    url="http://127.0.0.1:$server_port/$page"
    # One copy each that is not measured: the programs and the site's files are in the page cache.
    if [ "$delay" = "$first_delay" ]; then
      for tool in $tools; do copy "$tool" 1 "$url" "$work/warm-$tool" >/dev/null; done
    fi
    for level in $levels; do
      for run in $(seq "$runs"); do
        for tool in $tools; do
          key="$tool-$level-$delay"
          dir="$out/$id/$key"
          before=$(wc -l <"$server_log")
          read -r status ms < <(copy "$tool" "$level" "$url" "$dir")
          sleep 0.2 # the server logs a request after answering it
          sed -n "$((before + 1)),\$p" "$server_log" >"$dir.requests"
          times[$key]+=" $ms"
          statuses[$key]+=" $status"
          requests[$key]+=" $(wc -l <"$dir.requests")"
          failed[$key]+=" $(awk '$2 >= 400' "$dir.requests" | wc -l)"
          origin[$key]="http://127.0.0.1:$server_port"
          say "  $tool level $level, $delay ms, run $run: exit $status, $ms ms," \
            "$(wc -l <"$dir.requests") requests"
        done
      done
    done
    stop_server
  done

  # What the copies without delay hold, and their checks.
  : >"$work/checks.txt"
  declare -A original_queued=()
  for level in $levels; do
    for tool in $tools; do
      key="$tool-$level-$first_delay"
      dir="$out/$id/$key"
      croot="$(copy_root "$tool" "$dir")"
      prefix="$(copy_prefix "$tool" "$page")"
      python3 "$stats" copy "$croot" "$prefix" "${origin[$key]}" >"$dir.stats.json" ||
        die "$stats failed on $dir"
      mkdir -p "$dir.checks"
      [ "$check" = 1 ] || continue
      while read -r path; do
        name="${path//\//%}"
        file="$croot/${path#/"$prefix"}"
        [ -n "$prefix" ] || file="$croot/${path#/}"
        echo "$dir.checks/$name.disk.json $file" >>"$work/checks.txt"
        echo "$dir.checks/$name.served.json $file --served --root $croot" >>"$work/checks.txt"
        if [ -z "${original_queued[$path]:-}" ] && [ -f "$site$path" ]; then
          original_queued[$path]=1
          echo "$out/$id/original/$name.original.json $site$path --served --root $site" \
            >>"$work/checks.txt"
        fi
      done < <(jq -r '.pages[]' "$dir.stats.json")
    done
  done
  if [ "$check" = 1 ]; then
    mkdir -p "$out/$id/original"
    say "  $(wc -l <"$work/checks.txt") copy checks, $check_jobs at once"
    started=$(date +%s)
    run_checks
    say "  checks took $(($(date +%s) - started)) s"
  fi
  unset original_queued

  for level in $levels; do
    for tool in $tools; do
      key="$tool-$level-$first_delay"
      dir="$out/$id/$key"
      croot="$(copy_root "$tool" "$dir")"
      prefix="$(copy_prefix "$tool" "$page")"
      exact="- - -"
      if [ "$check" = 1 ]; then
        # The originals' results sit beside each copy's for the comparison.
        cp "$out/$id/original/"*.json "$dir.checks/" 2>/dev/null
        python3 "$stats" exact "$croot" "$prefix" "${origin[$key]}" "$site" "$dir.checks" \
          >"$dir.exact.json" || die "$stats failed on $dir"
        exact="$(jq -r '"\(.exact) \(.exact_disk) \(.exact_served)"' "$dir.exact.json")"
        jq -r --arg what "$id $tool level $level" '.extra | to_entries[] | .key as $p |
            .value | to_entries[] | "\($what) \($p) \(.key): \(.value | join(" "))"' \
          "$dir.exact.json" >>"$details"
        jq -r --arg what "$id $tool level $level" \
          'if .unchecked > 0 then "\($what): \(.unchecked) checks did not run" else empty end' \
          "$dir.exact.json" >>"$details"
      fi
      jq -r --arg what "$id $tool level $level" '.link_faults[] | "\($what) link \(.)"' \
        "$dir.stats.json" >>"$details"
      jq -r --arg what "$id $tool level $level" '.twice_groups[] | "\($what) twice: \(join(" = "))"' \
        "$dir.stats.json" >>"$details"
      line="$id $tool $level $(jq -r '[(.pages | length), .links.local, .links.web, .links.missing,
          .links.uncopied, .files, .bytes, .twice] | map(tostring) | join(" ")' "$dir.stats.json")"
      line+=" $exact"
      # shellcheck disable=SC2086 # the values are words
      line+=" $(median ${statuses[$key]}) $(median ${requests[$key]}) $(median ${failed[$key]})"
      for delay in $delays; do
        # shellcheck disable=SC2086 # the values are words
        line+=" $(median ${times[$tool-$level-$delay]})"
      done
      echo "$line" >>"$rows"
    done
  done
  unset times requests failed statuses origin
done
stop_server
netns_stop

# --- Report -------------------------------------------------------------------------------------
printf '\nSite copies (%s), served on 127.0.0.1 in %s; %s runs each, times are medians;\n' \
  "$(basename "$list")" "$network" "$runs"
printf 'zandrel-cli -r --level L%s%s, wget -r -l L -np -p -k -E (%s):\n' \
  "${max_pages:+ --max-pages $max_pages}" "${layout:+ -l $layout}" \
  "$(wget --version | head -n 1 | awk '{ print $3 }')"
header="$(printf '%-10s %-7s %1s %5s %-13s %-14s %4s %6s %7s %5s %4s %4s %4s' site tool L pages \
  exact "links l/w/m" unc files MB twice exit req fail)"
for delay in $delays; do header+="$(printf ' %8s %6s' "${delay}ms s" "x wget")"; done
echo "$header"
awk -v delays="$delays" '
  { row[NR] = $0; key = $1 " " $3; n = split(delays, d, " ")
    if ($2 == "wget") for (i = 1; i <= n; ++i) wget[key, i] = $(17 + i) }
  END {
    for (r = 1; r <= NR; ++r) {
      $0 = row[r]; key = $1 " " $3
      exact = $12 == "-" ? "-" : $12 "/" $4
      if ($12 != "-" && ($13 != $12 || $14 != $12)) exact = exact " (" $13 "/" $14 ")"
      printf "%-10s %-7s %1s %5d %-13s %-14s %4d %6d %7.2f %5d %4d %4d %4d", $1, $2, $3, $4, exact,
        $5 "/" $6 "/" $7, $8, $9, $10 / 1048576, $11, $15, $16, $17
      for (i = 1; i <= n; ++i) {
        w = wget[key, i]
        printf " %8.2f %6s", $(17 + i) / 1000, (w > 0 ? sprintf("%.2f", $(17 + i) / w) : "-")
      }
      printf "\n"
    }
  }' "$rows"

if [ -s "$details" ]; then
  printf '\nFindings (pages not exact: what the copy'"'"'s check finds beyond the original'"'"'s; link faults;\nfiles saved twice), at most 6 lines per site, tool and level:\n'
  awk '{ key = $1 " " $2 " " $4; if (++seen[key] <= 6) print "  " $0; else more[key]++ }
       END { for (k in more) print "  " k ": " more[k] " more lines" }' "$details"
fi

last_delay="${delays##* }"
echo
echo "Targets (zandrel-cli):"
awk -v check="$check" -v last="$last_delay" -v delays="$delays" '
  { n = split(delays, d, " "); key = $1 " " $3
    if ($2 == "wget") { wreq[key] = $16; wt[key] = $(17 + n) } else { z[key] = $0; order[++k] = key } }
  END {
    for (i = 1; i <= k; ++i) {
      key = order[i]; $0 = z[key]
      if (check) print ($12 == $4 ? "  PASS" : "  FAIL") "  " key ": every copied page exact (" $12 "/" $4 ")"
      print ($6 + $7 == 0 ? "  PASS" : "  FAIL") "  " key ": every link between copied pages local (" $6 " web, " $7 " missing)"
      print ($11 == 0 ? "  PASS" : "  FAIL") "  " key ": no file saved twice (" $11 ")"
      print ($16 <= wreq[key] ? "  PASS" : "  FAIL") "  " key ": no more requests than wget (" $16 " vs " wreq[key] ")"
      if (last != 0 && wt[key] > 0)
        print ($(17 + n) * 3 <= wt[key] ? "  PASS" : "  FAIL") "  " key ": at " last " ms at most 1/3 of wget'"'"'s time (" sprintf("%.2f", $(17 + n) / wt[key]) ")"
    }
  }' "$rows"
if [ -n "$keep" ]; then
  cp "$rows" "$details" "$out/"
  say "sites: copies, logs and check results kept in $out"
fi
