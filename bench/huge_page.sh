#!/usr/bin/env bash
# Memory of zandrel-cli on a very large page: about 50 MB of text with 500,000 <img> references
# (each written its own way) to 5,000 images, served on 127.0.0.1 without delay. Prints the
# time (wall-clock and CPU), the peak memory (/usr/bin/time %M), the requests the server saw and
# the files saved, the same for GNU Wget (--page-requisites --convert-links) on the same page,
# the bytes held per page byte and per reference, and the bytes SeenMatches holds per recorded
# byte on that page.
#
#   bench/huge_page.sh [REFERENCES] [PAGE_MB] [FILES]     (default 500000 50 5000)
#   bench/huge_page.sh 50000 20                            (the 20 MB page)
# Settings (environment): BENCH_BUILD (build folder, default build-bench), BENCH_JOBS (--jobs,
# default the program's own), BENCH_WGET=0 leaves wget out, BENCH_KEEP=1 keeps the temporary
# folder.
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BENCH_BUILD:-$root/build-bench}"
references="${1:-500000}"
page_mb="${2:-50}"
files="${3:-5000}"
server_seconds=1200

say() { printf '%s\n' "$*" >&2; }
[ -x /usr/bin/time ] || { say "bench: /usr/bin/time is missing (apt-get install time)"; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/zandrel-huge.XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ "${BENCH_KEEP:-0}" = 1 ]; then say "bench: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say "bench: building (Release) in $build"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZANDREL_BUILD_GUI=OFF &&
  ninja -C "$build" -j2 zandrel-cli delay_server huge_page_gen scan_bench; } >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log" >&2
  exit 1
fi

say "bench: generating the page"
"$build/bench/huge_page_gen" "$work/www" "$references" "$page_mb" "$files" >"$work/site.txt"

"$build/bench/delay_server" "$work/www" "$work/port" 0 "$server_seconds" "$work/requests.log" &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$work/port" ] && break
  sleep 0.05
done
[ -s "$work/port" ] || { say "bench: delay_server did not start"; exit 1; }
url="http://127.0.0.1:$(cat "$work/port")/huge/index.html"

say "bench: zandrel-cli on the page"
jobs=()
if [ -n "${BENCH_JOBS:-}" ]; then jobs=(--jobs "$BENCH_JOBS"); fi
mkdir -p "$work/out"
status=0
/usr/bin/time -f '%M %e %U %S' -o "$work/time" "$build/zandrel-cli" "${jobs[@]}" \
  -o "$work/out/index.html" "$url" >"$work/cli.log" 2>&1 || status=$?
sleep 0.2
read -r kb seconds user system < <(tail -n 1 "$work/time")
requests=$(wc -l <"$work/requests.log")
page_bytes=$(stat -c %s "$work/www/huge/index.html")

wget_line=""
if [ "${BENCH_WGET:-1}" != 0 ]; then
  say "bench: wget on the page"
  wget_status=0
  /usr/bin/time -f '%M %e %U %S' -o "$work/wget.time" wget -q --page-requisites --convert-links \
    -e robots=off -P "$work/wget" "$url" >"$work/wget.log" 2>&1 || wget_status=$?
  sleep 0.2
  read -r wkb wseconds wuser wsystem < <(tail -n 1 "$work/wget.time")
  wget_line="  wget -p -k: exit $wget_status, ${wseconds} s (CPU $(awk -v u="$wuser" -v s="$wsystem" 'BEGIN { printf "%.2f", u + s }') s), peak $((wkb / 1024)) MB; requests $(($(wc -l <"$work/requests.log") - requests)); files saved: $(find "$work/wget" -type f | wc -l)"
fi

echo "Very large page: $(sed 's/^huge: //' "$work/site.txt")"
echo "  zandrel-cli ${jobs[*]:-(default jobs)}: exit $status, ${seconds} s (CPU $(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }') s), peak $((kb / 1024)) MB; requests $requests; files saved: $(find "$work/out" -type f | wc -l)"
echo "  zandrel-cli holds $(awk -v k="$kb" -v p="$page_bytes" 'BEGIN { printf "%.1f", k * 1024 / p }') bytes per page byte, $(awk -v k="$kb" -v r="$references" 'BEGIN { printf "%.0f", k * 1024 / r }') bytes per reference (peak over page size, peak over references)"
if [ -n "$wget_line" ]; then echo "$wget_line"; fi
echo "  $("$build/bench/scan_bench" 1 --seen-matches "$work/www/huge/index.html" | tail -n 1)"
