# The replication figures come from bench/replication.sh, which builds its own
# store; its table rows are folded into the one table. Sourced by bench/run.

bench_replication() {
  if [ ! -x "$root/bench/replication.sh" ] || ! k "$work/probe.db" export >/dev/null 2>&1; then
    note "replication: bench/replication.sh or korvane export is not there yet; skipped"
    return
  fi
  note "replication: bench/replication.sh ..."
  RUNS=$runs BENCH_FIGURES="$BENCH_FIGURES" "$root/bench/replication.sh" >"$work/replication.txt"
}
