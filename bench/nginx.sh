# shellcheck shell=bash disable=SC2034,SC2016,SC2154  # globals for the caller; a quoted program for bash -c
# nginx as a static file server on a free port of 127.0.0.1, for the benchmark scripts (sourced):
#   nginx_start ROOT STATE_DIR SECONDS   serves ROOT; sets nginx_port, nginx_pid and nginx_log
#                                        (a line per request: "path status"); returns 1 when
#                                        nginx does not start (its error log is in STATE_DIR)
#   nginx_stop                           stops it (it also stops by itself after SECONDS)
# Workers run as the calling user, so a ROOT inside a private home folder can be served. When
# the array netns_run (bench/netns.sh) holds a command prefix, nginx runs in that network.

nginx_pid=""
nginx_port=""
nginx_log=""

nginx_port_open() {
  ${netns_run[@]+"${netns_run[@]}"} bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"' "$1" 2>/dev/null
}

nginx_start() {
  local root=$1 dir=$2 seconds=$3 bin user_line="" types port
  bin="$(command -v nginx || echo /usr/sbin/nginx)"
  mkdir -p "$dir/tmp"
  nginx_log="$dir/access.log"
  # Without super-user rights nginx keeps the calling user and warns about a "user" line.
  if [ "$(id -u)" -eq 0 ]; then user_line="user $(id -un) $(id -gn);"; fi
  if [ -r /etc/nginx/mime.types ]; then
    types="include /etc/nginx/mime.types;"
  else
    types="types { text/html html; text/css css; application/javascript js; image/png png;
          image/gif gif; image/jpeg jpg; image/svg+xml svg; image/x-icon ico; font/woff woff;
          font/woff2 woff2; application/x-shockwave-flash swf; }"
  fi
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 40000))
    nginx_port_open "$port" && continue
    cat >"$dir/nginx.conf" <<EOF
$user_line
daemon off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 4096; }
http {
  $types
  default_type application/octet-stream;
  log_format bench '\$uri \$status';
  access_log $nginx_log bench;
  client_body_temp_path $dir/tmp/body;
  proxy_temp_path $dir/tmp/proxy;
  fastcgi_temp_path $dir/tmp/fastcgi;
  uwsgi_temp_path $dir/tmp/uwsgi;
  scgi_temp_path $dir/tmp/scgi;
  sendfile on;
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:$port;
    root $root;
  }
}
EOF
    : >"$nginx_log"
    ${netns_run[@]+"${netns_run[@]}"} timeout "$seconds" "$bin" -p "$dir" -c "$dir/nginx.conf" -e "$dir/error.log" &
    nginx_pid=$!
    for _ in $(seq 100); do
      nginx_port_open "$port" && break
      kill -0 "$nginx_pid" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$nginx_pid" 2>/dev/null && nginx_port_open "$port"; then
      nginx_port=$port
      return 0
    fi
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  done
  return 1
}

nginx_stop() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
  nginx_pid=""
}
