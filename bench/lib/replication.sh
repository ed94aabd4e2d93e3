# The replication figures come from bench/replication.sh, which builds its own
# store of about 240,000 rows, and with --million one of about 1,000,000 as
# well; it adds its rows to the one table through $BENCH_FIGURES. Sourced by
# bench/run.

bench_replication() {
  local unit units=(2000)
  [ -z "$million" ] || units+=(8334)
  [ -z "$smoke" ] || units=(20)
  for unit in "${units[@]}"; do
    note "replication: bench/replication.sh, $((unit * 120)) rows ..."
    UNIT=$unit RUNS=$runs BENCH_SMOKE=$smoke BENCH_FIGURES="$BENCH_FIGURES" "$root/bench/replication.sh" \
      >"$work/replication-$unit.txt"
  done
}
