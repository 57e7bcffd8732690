#!/usr/bin/env bash
# The three ways of copying a page, side by side on real pages: static (the page as served),
# render (--render: the browser loads the page first and the files it loaded are saved too) and
# snapshot (--render=snapshot: the page file is the document the browser built). Per page, mode
# and layout, zandrel-cli copies the page from nginx on 127.0.0.1 (the median of a few runs),
# then zandrel-check opens the last copy from disk and served from its folder. The original page,
# served from its site's folder, is checked the same way first: what it misses or loads from the
# web is what no copy can have. A development tool: the tests do not run it.
#
#   bench/modes.sh [--build DIR] [--keep DIR] [--only ID,ID...] [--list FILE] [--runs N]
#                  [--modes "static render snapshot"] [--layouts "path type"] [--host-network]
#
#   --build DIR     build folder holding zandrel-cli and zandrel-render (default: $ZANDREL_BUILD,
#                   else build/)
#   --keep DIR      keep every copy, log, request list and check result in DIR/ID/
#   --only IDS      only these pages (ids of the list, separated by commas)
#   --list FILE     the page list (default bench/corpus/pages.txt)
#   --runs N        copies per page, mode and layout; the table shows medians (default 3)
#   --modes LIST    the modes, of static, render and snapshot (default all three)
#   --layouts LIST  the layouts, of path and type (default both)
#   --host-network  copy in the machine's own network; by default (as root) nginx, zandrel-cli
#                   and the checks run in a private network with only 127.0.0.1
#
# Columns:
#   disk, served  the copy check of the last copy: "ok" when nothing is missing and nothing is
#                 loaded from the web, else "M/W" (local files missing / web addresses); the
#                 addresses themselves follow the table. For the original, only "served".
#   files         files saved
#   req, fail     requests nginx answered during the copy (the browser's and the static run's),
#                 and those answered with 400 or above
#   s             wall time of zandrel-cli, seconds
#   load          the browser's part, as its status line reports it ("用时 T 秒": the page's load,
#                 the quiet waits and the scrolling down the page), seconds
#   render MB     peak memory of the render companion: the largest sum, over zandrel-render and
#                 every process below it (the browser's zygote, renderer, GPU and utility
#                 processes), of each process's proportional set size (Pss in
#                 /proc/PID/smaps_rollup), sampled every 100 ms during one more run after the
#                 timed ones (reading those tables takes time the browser would miss). Shared
#                 pages count once in all, so the sum is what the processes together take; a
#                 peak shorter than 100 ms can be missed.
# After the table, per page: what render mode adds to a static run (the medians' difference,
# path layout) next to the browser's load time plus 1 s.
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

corpus_script modes "${BASH_SOURCE[0]}" '^# shellcheck source-path'

build="${ZANDREL_BUILD:-$root/build}"
keep=""
only=""
list="$root/bench/corpus/pages.txt"
runs=3
modes="static render snapshot"
layouts="path type"
host_network=0
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=${2:?}; shift 2 ;;
    --keep) keep=${2:?}; shift 2 ;;
    --only) only=${2:?}; shift 2 ;;
    --list) list=${2:?}; shift 2 ;;
    --runs) runs=${2:?}; shift 2 ;;
    --modes) modes=${2:?}; shift 2 ;;
    --layouts) layouts=${2:?}; shift 2 ;;
    --host-network) host_network=1; shift ;;
    -h | --help) usage ;;
    *) say "modes: unknown argument: $1"; usage ;;
  esac
done
case $runs in '' | *[!0-9]* | 0) die "--runs takes a count of 1 or more" ;; esac
for mode in $modes; do
  case $mode in static | render | snapshot) ;; *) die "unknown mode $mode" ;; esac
done
for layout in $layouts; do
  case $layout in path | type) ;; *) die "unknown layout $layout" ;; esac
done

cli="$build/zandrel-cli"
check="$build/src/browser/zandrel-check"
[ -x "$check" ] || check="$(find "$build" -maxdepth 3 -name zandrel-check -type f -perm -u+x | head -n 1)"
[ -x "$cli" ] || die "no $cli (ninja -C $build zandrel-cli zandrel-render zandrel-check)"
[ -x "$build/zandrel-render" ] || die "no $build/zandrel-render (ninja -C $build zandrel-render)"
if [ -z "$check" ] || [ ! -x "$check" ]; then
  die "no zandrel-check in $build (ninja -C $build zandrel-check)"
fi
[ -r "$list" ] || die "no page list $list"
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || die "nginx is needed (apt-get install nginx)"
command -v jq >/dev/null || die "jq is needed (apt-get install jq)"
command -v ps >/dev/null || die "ps is needed (apt-get install procps)"
corpus_prepare "$list" "$only" zandrel-modes "$keep" || die "$corpus_error"

# companion_kb PID: the summed proportional set size, in kB, of every zandrel-render below the
# process PID and every process below those.
companion_kb() {
  local pid total=0 pss
  for pid in $(ps -e -o pid=,ppid=,comm= | awk -v top="$1" '
      { parent[$1] = $2; name[$1] = $3 }
      END {
        for (p in parent) {
          inside = 0
          for (q = p; q != "" && q != 0 && q != 1; q = parent[q]) {
            if (name[q] == "zandrel-render") inside = 1
            if (q == top) { if (inside) print p; break }
          }
        }
      }'); do
    pss=$(awk '$1 == "Pss:" { print $2; exit }' "/proc/$pid/smaps_rollup" 2>/dev/null)
    total=$((total + ${pss:-0}))
  done
  echo "$total"
}

# copy MODE LAYOUT URL DIR SAMPLE: one copy into the fresh folder DIR (log in DIR.log), the
# companion's memory sampled when SAMPLE is 1; prints "exit milliseconds peak_kB".
copy() {
  local mode=$1 layout=$2 url=$3 dir=$4 sample=$5 start end status=0 pid peak=0 kb
  local args=()
  case $mode in
    render) args=(--render) ;;
    snapshot) args=(--render=snapshot) ;;
  esac
  rm -rf "$dir" "$dir".*
  mkdir -p "$dir"
  start=$(date +%s%N)
  ${netns_run[@]+"${netns_run[@]}"} "$cli" "${args[@]}" -l "$layout" -o "$dir/index.html" \
    "$url" >"$dir.log" 2>&1 &
  pid=$!
  if [ "$sample" = 1 ]; then
    while kill -0 "$pid" 2>/dev/null; do
      kb=$(companion_kb "$pid")
      [ "$kb" -gt "$peak" ] && peak=$kb
      sleep 0.1
    done
  fi
  wait "$pid" || status=$?
  end=$(date +%s%N)
  echo "$status $(((end - start) / 1000000)) $peak"
}

# check_copy PAGE_FILE RESULT_BASE [OPTION...]: prints "ok", "M/W" or "err"; the findings are
# kept in RESULT_BASE.json.
check_copy() {
  local page=$1 base=$2 status=0
  shift 2
  if [ ! -f "$page" ]; then
    echo nopage
    return
  fi
  ${netns_run[@]+"${netns_run[@]}"} timeout 300 "$check" --json "$@" "$page" >"$base.json" \
    2>"$base.err" || status=$?
  if [ "$status" -gt 1 ]; then
    echo err
  else
    jq -r 'if (.missing | length) + (.web | length) == 0 then "ok"
           else "\(.missing | length)/\(.web | length)" end' "$base.json" 2>/dev/null || echo err
  fi
}

# median VALUES...: the middle value (the lower middle of an even count).
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The browser's time from the status line "浏览器加载完成：请求 N 个地址，用时 T 秒", or "-".
browser_seconds() {
  sed -n 's/.*浏览器加载完成：请求 [0-9]* 个地址，用时 \([0-9.]*\) 秒.*/\1/p' "$1" | tail -n 1 |
    grep . || echo -
}

corpus_open "$list" "$host_network" 14400

rows="$work/rows.txt"
: >"$rows"
findings="$work/findings.txt"
: >"$findings"

# note_findings ID WHAT RESULT_BASE: the addresses a check found, for the list after the table.
note_findings() {
  [ -s "$3.json" ] || return 0
  jq -r --arg what "$1 $2" '(.missing[] | "\($what) 缺少 \(.)"), (.web[] | "\($what) 联网 \(.)")' \
    "$3.json" >>"$findings" 2>/dev/null || true
}

for id in "${ids[@]}"; do
  page="$(corpus_field "$list" "$id" 4)"
  site="${sites[$id]}"
  say "modes: $id: $(corpus_description "$list" "$id")"
  rm -rf "${out:?}/$id"
  mkdir -p "$out/$id"
  original=$(check_copy "$site/$page" "$out/$id/original.served" --served --root "$site")
  note_findings "$id" "original" "$out/$id/original.served"
  echo "$id original - - $original - - - - - - -" >>"$rows"
  say "  original: served $original"

  nginx_start "$site" "$work/nginx-$id" 3600 || {
    cat "$work/nginx-$id/error.log" >&2
    die "nginx did not start"
  }
  url="http://127.0.0.1:$nginx_port/$page"
  declare -A result=()
  for mode in $modes; do
    for layout in $layouts; do
      times=() files=() requests=() failed=() loads=() statuses=()
      for run in $(seq "$runs"); do
        dir="$out/$id/$mode-$layout"
        before=$(wc -l <"$nginx_log")
        read -r status ms _ < <(copy "$mode" "$layout" "$url" "$dir" 0)
        sleep 0.2 # nginx logs a request after answering it
        sed -n "$((before + 1)),\$p" "$nginx_log" >"$dir.requests"
        statuses+=("$status")
        times+=("$ms")
        files+=("$(find "$dir" -type f | wc -l)")
        requests+=("$(wc -l <"$dir.requests")")
        failed+=("$(awk '$2 >= 400' "$dir.requests" | wc -l)")
        load=$(browser_seconds "$dir.log")
        [ "$load" = - ] || loads+=("$(awk -v s="$load" 'BEGIN { print int(s * 1000) }')")
        say "  $mode $layout run $run: exit $status, ${files[-1]} files, ${requests[-1]} requests" \
          "(${failed[-1]} failed), $ms ms, browser ${load} s"
      done
      peak=-
      if [ "$mode" != static ]; then
        read -r _ _ peak < <(copy "$mode" "$layout" "$url" "$dir" 1)
        say "  $mode $layout: companion $((peak / 1024)) MB"
      fi
      load=-
      if [ ${#loads[@]} -gt 0 ]; then load=$(median "${loads[@]}"); fi
      result[$mode-$layout]="$(median "${statuses[@]}") $(median "${files[@]}") \
$(median "${requests[@]}") $(median "${failed[@]}") $(median "${times[@]}") $load $peak"
    done
  done
  nginx_stop
  for mode in $modes; do
    for layout in $layouts; do
      dir="$out/$id/$mode-$layout"
      disk=$(check_copy "$dir/index.html" "$dir.disk")
      served=$(check_copy "$dir/index.html" "$dir.served" --served)
      note_findings "$id" "$mode $layout disk" "$dir.disk"
      note_findings "$id" "$mode $layout served" "$dir.served"
      say "  $mode $layout: disk $disk, served $served"
      echo "$id $mode $layout $disk $served ${result[$mode-$layout]}" >>"$rows"
    done
  done
  unset result
done

printf '\nCopy modes on real pages (%s), served by nginx on 127.0.0.1 in %s, median of %s runs:\n' \
  "$(basename "$list")" "$network" "$runs"
printf '%-14s %-9s %-6s %-7s %-7s %5s %5s %5s %5s %7s %6s %9s\n' \
  page mode layout disk served exit files req fail s load "render MB"
while read -r id mode layout disk served status files req fail ms load peak; do
  [ "$mode" = original ] && { disk=-; layout=-; }
  seconds=-
  [ "$ms" = - ] || seconds=$(awk -v ms="$ms" 'BEGIN { printf "%.2f", ms / 1000 }')
  [ "$load" = - ] || load=$(awk -v ms="$load" 'BEGIN { printf "%.2f", ms / 1000 }')
  [ "$peak" = - ] || peak=$(awk -v kb="$peak" 'BEGIN { printf "%.0f", kb / 1024 }')
  printf '%-14s %-9s %-6s %-7s %-7s %5s %5s %5s %5s %7s %6s %9s\n' "$id" "$mode" "$layout" \
    "$disk" "$served" "$status" "$files" "$req" "$fail" "$seconds" "$load" "$peak"
done <"$rows"

# Render mode's cost: render minus static (path layout, else the first layout) next to the
# browser's load time plus 1 s.
first_layout=path
case " $layouts " in *" path "*) ;; *) read -r first_layout _ <<<"$layouts" ;; esac
if [[ " $modes " == *" static "* && " $modes " == *" render "* ]]; then
  printf '\nWhat render mode adds to a static run (%s layout), next to the browser'"'"'s load + 1 s:\n' \
    "$first_layout"
  printf '%-14s %9s %9s %9s %9s  %s\n' page static render added "load + 1" verdict
  awk -v layout="$first_layout" '
    $3 == layout && $2 == "static" { s[$1] = $10 }
    $3 == layout && $2 == "render" { r[$1] = $10; l[$1] = $11; order[++n] = $1 }
    END {
      for (i = 1; i <= n; ++i) {
        id = order[i]
        if (!(id in s) || l[id] == "-") { printf "%-14s (no browser time)\n", id; continue }
        added = (r[id] - s[id]) / 1000; budget = l[id] / 1000 + 1
        printf "%-14s %9.2f %9.2f %9.2f %9.2f  %s\n", id, s[id] / 1000, r[id] / 1000, added,
          budget, added <= budget ? "within" : "over"
      }
    }' "$rows"
fi

if [ -s "$findings" ]; then
  printf '\nWhat the checks found (at most 8 addresses per check):\n'
  awk '{ key = $1 " " $2 " " $3 " " $4; if (++seen[key] <= 8) print }' "$findings"
fi
if [ -n "$keep" ]; then say "modes: copies, logs and check results kept in $out"; fi
