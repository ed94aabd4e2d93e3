# The server's memory under hostile clients, beside its goals: the peak
# resident size of `korvane serve` while $limit_flooders clients send header
# lines without end (and how long a new client waits for /api/hosts
# meanwhile), and while $limit_idle connections send nothing. Each on a
# fresh server, so that each peak is its own. Sourced by bench/run.

bench_web_limits() {
  note "web limits: store with $(thousands "$web_hosts") hosts ..."
  [ -f "$work/web.db" ] || "$root/bench/lib/make_store.sh" "$korvane" "$work/web.db" "$web_hosts" "$web_vorgaenge"
  local section="Web under hostile clients (peak resident memory; goal)"
  local peak wait
  read -r peak wait < <(limits_run flood "$limit_flooders")
  record "$section" "$(thousands "$limit_flooders") clients flooding header lines" \
    "$(mib "$peak")" "128 MiB" "$(ratio "$peak" $((128 * 1024)))" "<=1"
  record "$section" "a new client's /api/hosts meanwhile" "$(ms "$wait")" "1000 ms" \
    "$(ratio "$wait" 1)" "<=1"
  read -r peak wait < <(limits_run idle "$limit_idle")
  record "$section" "$(thousands "$limit_idle") idle connections" \
    "$(mib "$peak")" "64 MiB" "$(ratio "$peak" $((64 * 1024)))" "<=1"
}

# limits_run MODE CLIENTS: "peak-KiB slowest-seconds" of a fresh server
# while bench/web/hostile.js runs its clients for $limit_seconds.
limits_run() {
  local port pid client slowest=0 t i
  port=$(free_port 18600)
  # The clients' sockets and the server's need more than the usual 1,024.
  ulimit -n "$(ulimit -Hn)"
  KORVANE_DB="$work/web.db" "$korvane" serve "127.0.0.1:$port" >/dev/null &
  pid=$!
  servers+=("$pid")
  wait_listening "$port" || { note "web limits: korvane serve did not start"; return 1; }
  node "$root/bench/web/hostile.js" "$1" "$port" "$2" "$limit_seconds" >"$work/hostile.out" &
  client=$!
  for ((i = 0; i < 100; i++)); do
    grep -q ready "$work/hostile.out" 2>/dev/null && break
    sleep 0.1
  done
  for ((i = 0; i < limit_seconds * 2 - 1; i++)); do
    t=$(curl -s -o /dev/null -w '%{time_total}' "http://127.0.0.1:$port/api/hosts" || echo 99)
    slowest=$(awk -v a="$slowest" -v b="$t" 'BEGIN { print (b > a ? b : a) }')
    sleep 0.4
  done
  wait "$client" || true
  echo "$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status") $slowest"
  stop_servers
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
