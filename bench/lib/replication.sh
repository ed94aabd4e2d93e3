# The replication figures come from bench/replication.sh, which builds its own
# store of about 240,000 rows; it adds its rows to the one table through
# $BENCH_FIGURES. Sourced by bench/run.

bench_replication() {
  note "replication: bench/replication.sh ..."
  RUNS=$runs BENCH_SMOKE=$smoke BENCH_FIGURES="$BENCH_FIGURES" "$root/bench/replication.sh" \
    >"$work/replication.txt"
}
