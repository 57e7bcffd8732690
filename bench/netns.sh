# shellcheck shell=bash disable=SC2034,SC2016  # globals for the caller; a quoted program for sh -c
# A private network for the benchmark scripts (sourced): only a loopback interface, so the
# servers and the tools reach 127.0.0.1 and nothing else, and an address on another host fails
# at once instead of waiting on the machine's name server (real pages name CDNs and web fonts).
#   netns_start SECONDS   enters nothing itself; sets netns_run, the command prefix that runs a
#                         program in the private network, or leaves it empty (and returns 1)
#                         where no network namespace can be made (not root, no unshare)
#   netns_stop            ends it (it also ends by itself after SECONDS)

netns_run=()
netns_holder=""

netns_start() {
  local seconds=$1
  netns_run=()
  [ "$(id -u)" -eq 0 ] || return 1
  command -v unshare >/dev/null && command -v nsenter >/dev/null && command -v ip >/dev/null ||
    return 1
  unshare --net sh -c 'ip link set lo up && exec sleep "$0"' "$seconds" 2>/dev/null &
  netns_holder=$!
  for _ in $(seq 100); do
    kill -0 "$netns_holder" 2>/dev/null || break
    if [ "$(readlink "/proc/$netns_holder/ns/net" 2>/dev/null)" != "$(readlink /proc/self/ns/net)" ] &&
      nsenter --net="/proc/$netns_holder/ns/net" ip -o link show lo 2>/dev/null | grep -q UP; then
      netns_run=(nsenter --net="/proc/$netns_holder/ns/net" --)
      return 0
    fi
    sleep 0.02
  done
  netns_stop
  return 1
}

netns_stop() {
  if [ -n "$netns_holder" ]; then
    kill "$netns_holder" 2>/dev/null || true
    wait "$netns_holder" 2>/dev/null || true
  fi
  netns_holder=""
  netns_run=()
}
