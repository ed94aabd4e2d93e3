# The web figures: requests per second that wrk gets from `korvane serve` and
# from the Node.js reference (bench/web/server.js, better-sqlite3) on the same
# store, with the 99th percentile latency, at each count of connections in
# $web_connections. Sourced by bench/run.

web_paths=(/ /api/hosts /api/vorgaenge /api/secrets)

bench_web() {
  note "web: store with $(thousands "$web_hosts") hosts and $(thousands "$web_vorgaenge") operations ..."
  "$root/bench/lib/make_store.sh" "$korvane" "$work/web.db" "$web_hosts" "$web_vorgaenge"

  local ours_port ref_port=""
  ours_port=$(free_port 18400)
  KORVANE_DB="$work/web.db" "$korvane" serve "127.0.0.1:$ours_port" >/dev/null &
  servers+=($!)
  wait_listening "$ours_port" || { note "web: korvane serve did not start"; return 1; }
  # Without the reference's packages our side is still measured, so that
  # this part of the benchmark keeps working.
  if [ -d "$root/bench/web/node_modules/better-sqlite3" ]; then
    ref_port=$(free_port $((ours_port + 1)))
    node "$root/bench/web/server.js" "$work/web.db" "$ref_port" &
    servers+=($!)
    wait_listening "$ref_port" || { note "web: the reference server did not start"; return 1; }
    for path in /api/hosts /api/vorgaenge /api/secrets; do
      cmp -s <(curl -s "http://127.0.0.1:$ours_port$path") <(curl -s "http://127.0.0.1:$ref_port$path") ||
        note "warning: the two servers answer $path differently"
    done
  else
    note "web: bench/web/node_modules is missing (scripts/setup bench): no reference figures"
  fi

  local path connections
  for connections in "${web_connections[@]}"; do
    local section="Web, wrk $connections connections, ${web_seconds}s (requests/s; p99 latency)"
    for path in "${web_paths[@]}"; do
      note "web: $path, $connections connections ..."
      local ours ref="-" ref_cell="-" p99_ref="-" r="-" r99="-"
      ours=$(wrk_median "http://127.0.0.1:$ours_port$path" "$connections")
      if [ -n "$ref_port" ]; then
        ref=$(wrk_median "http://127.0.0.1:$ref_port$path" "$connections")
        ref_cell=$(rps_cell "$ref")
        p99_ref="${ref##* } ms"
        r=$(ratio "${ours%% *}" "${ref%% *}")
        r99=$(ratio "${ours##* }" "${ref##* }")
      fi
      record "$section" "$path" "$(rps_cell "$ours")" "$ref_cell" "$r" ">=5"
      record "$section" "$path, p99" "${ours##* } ms" "$p99_ref" "$r99" "<=1"
    done
  done
  stop_servers
  bench_web_writer
}

# The overview while the store is written to: a `host add` every 100 ms on
# a store of $writer_hosts hosts, 16 connections, ours beside the reference
# under the same writer. Goals: / at least 500/s with p99 at most 100 ms,
# /api/hosts at least 3,000/s with p99 at most 30 ms.
bench_web_writer() {
  local hosts=${writer_hosts:-20000} store="$work/writer.db"
  note "web: store with $(thousands "$hosts") hosts and a writer every 100 ms ..."
  "$root/bench/lib/make_store.sh" "$korvane" "$store" "$hosts" "$web_vorgaenge"
  local ours_port ref_port=""
  ours_port=$(free_port 18600)
  KORVANE_DB="$store" "$korvane" serve "127.0.0.1:$ours_port" >/dev/null &
  servers+=($!)
  wait_listening "$ours_port" || { note "web: korvane serve did not start"; return 1; }
  if [ -d "$root/bench/web/node_modules/better-sqlite3" ]; then
    ref_port=$(free_port $((ours_port + 1)))
    node "$root/bench/web/server.js" "$store" "$ref_port" &
    servers+=($!)
    wait_listening "$ref_port" || { note "web: the reference server did not start"; return 1; }
  fi
  # The writer stops with the servers.
  (i=0; while :; do
     KORVANE_DB="$store" "$korvane" host add "writer-$i-$$" amd64 debian12 >/dev/null 2>&1 || true
     i=$((i + 1)); sleep 0.1
   done) &
  servers+=($!)
  local section="Web, a host add every 100 ms, $(thousands "$hosts") hosts, 16 connections"
  local path target99
  for path in / /api/hosts; do
    note "web: $path under the writer ..."
    local ours ref="-" ref_cell="-" p99_ref="-" r="-" r99="-"
    ours=$(wrk_median "http://127.0.0.1:$ours_port$path" 16)
    if [ -n "$ref_port" ]; then
      ref=$(wrk_median "http://127.0.0.1:$ref_port$path" 16)
      ref_cell=$(rps_cell "$ref")
      p99_ref="${ref##* } ms"
      r=$(ratio "${ours%% *}" "${ref%% *}")
      r99=$(ratio "${ours##* }" "${ref##* }")
    fi
    [ "$path" = / ] && target99="goal ≥500/s, p99 ≤100 ms" || target99="goal ≥3,000/s, p99 ≤30 ms"
    record "$section" "$path ($target99)" "$(rps_cell "$ours")" "$ref_cell" "$r" "-"
    record "$section" "$path, p99" "${ours##* } ms" "$p99_ref" "$r99" "-"
  done
  stop_servers
}

# wrk_median URL CONNECTIONS: "requests/s p99-ms", medians of $web_runs runs
# after a warm-up.
wrk_median() {
  wrk -t2 -c"$2" -d1s "$1" >/dev/null
  local i out rps=() p99=()
  for ((i = 0; i < web_runs; i++)); do
    out=$(wrk -t2 -c"$2" -d"${web_seconds}s" --latency "$1")
    rps+=("$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")")
    p99+=("$(awk '$1 == "99%" {print $2}' <<<"$out" | to_ms)")
  done
  echo "$(middle "${rps[@]}") $(middle "${p99[@]}")"
}

# wrk writes latencies as 850.00us, 12.34ms or 1.20s.
to_ms() {
  awk '{ v = $1 + 0; if ($1 ~ /us$/) v /= 1000; else if ($1 ~ /[0-9]s$/) v *= 1000; printf (v < 1 ? "%.2f" : "%.1f"), v }'
}
middle() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
rps_cell() { awk -v r="${1%% *}" 'BEGIN { printf "%.0f/s", r }'; }

free_port() {
  local port=$1
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
  echo "$port"
}
wait_listening() {
  local i
  for ((i = 0; i < 100; i++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}
stop_servers() {
  local pid
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
  servers=()
}
