#!/usr/bin/env bash
# Memory of zandrel-cli on a very large page: about 50 MB of text with 500,000 <img> references
# (each written its own way) to 5,000 images, served on 127.0.0.1 without delay. Prints the
# time, the peak memory (/usr/bin/time %M), the requests the server saw and the files saved,
# and the bytes SeenMatches holds per recorded byte on that page.
#
#   bench/huge_page.sh [REFERENCES] [PAGE_MB] [FILES]     (default 500000 50 5000)
# Settings (environment): BENCH_BUILD (build folder, default build-bench), BENCH_JOBS (--jobs,
# default the program's own), BENCH_KEEP=1 keeps the temporary folder.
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
/usr/bin/time -f '%M %e' -o "$work/time" "$build/zandrel-cli" "${jobs[@]}" \
  -o "$work/out/index.html" "$url" >"$work/cli.log" 2>&1 || status=$?
sleep 0.2
read -r kb seconds <"$work/time"

echo "Very large page: $(sed 's/^huge: //' "$work/site.txt")"
echo "  zandrel-cli ${jobs[*]:-(default jobs)}: exit $status, ${seconds} s, peak $((kb / 1024)) MB"
echo "  requests the server saw: $(wc -l <"$work/requests.log"); files saved: $(find "$work/out" -type f | wc -l)"
echo "  $("$build/bench/scan_bench" 1 --seen-matches "$work/www/huge/index.html" | tail -n 1)"
