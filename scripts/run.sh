#!/usr/bin/env bash
# Installs what is missing, makes a Release build and starts Zandrel.
#   scripts/run.sh URL [options]   grab URL with zandrel-cli (see zandrel-cli --help)
#   scripts/run.sh                 the desktop program; without a display, a demo grab of the
#                                  small site in demo/site, served on 127.0.0.1
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-release"
# Without a URL and without a display, the demo site is served by a small server on cpp-httplib.
demo=OFF
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then demo=ON; fi
if [ "$demo" = ON ]; then
  "$root/scripts/setup.sh" libcpp-httplib-dev
else
  "$root/scripts/setup.sh"
fi
"$root/scripts/build.sh" "$build" Release \
  -DZANDREL_BUILD_TESTS=OFF -DZANDREL_BUILD_BENCH=OFF -DZANDREL_BUILD_DEMO="$demo" >/dev/null

cli="$build/zandrel-cli"
# The embedded browser's sandbox cannot start as root.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"
fi
gui="$build/src/gui/zandrel"

if [ $# -gt 0 ]; then
  exec "$cli" "$@"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$gui" ]; then
  exec "$gui"
fi

echo "没有图形显示（未设置 DISPLAY），改为演示命令行抓取。"
echo "要打开桌面程序，请在图形桌面中运行 scripts/run.sh，或在虚拟显示中运行: xvfb-run -a $gui"
echo "要抓取任意网页: scripts/run.sh http://网址/ -o 保存文件夹/"
echo

portfile="$(mktemp)"
"$build/demo/zandrel-demo-server" "$root/demo/site" "$portfile" &
server=$!
trap 'kill $server 2>/dev/null || true; rm -f "$portfile"' EXIT
for _ in $(seq 50); do
  [ -s "$portfile" ] && break
  sleep 0.1
done
port="$(cat "$portfile")"
out="$root/out/demo"
rm -rf "$out"
"$cli" -m -o "$out/" "http://127.0.0.1:$port/index.html"
echo
echo "本地副本已保存在: $out/index.html"
echo "对应日志: $out/对应日志.txt"
find "$out" -type f | sort
