# Timing helpers of bench/run: hyperfine with the run's repetitions, and the
# median of a command from its exported results. Sourced; uses $work, $runs.

# timed NAME [hyperfine arguments...]: the medians land in $work/timed-NAME.json.
# t_runs and t_warmup, set for one call, change the counts.
timed() {
  local name=$1
  shift
  hyperfine --runs "${t_runs:-$runs}" --warmup "${t_warmup:-2}" --style none \
    --export-json "$work/timed-$name.json" "$@" >/dev/null 2>"$work/hyperfine.log" || {
    cat "$work/hyperfine.log" >&2
    return 1
  }
}

# median NAME INDEX: the median in seconds of the INDEX-th command of NAME.
median() { jq -r ".results[$2].median" "$work/timed-$1.json"; }

# k STORE ARGS...: korvane on a store.
k() {
  local store=$1
  shift
  KORVANE_DB=$store "$korvane" "$@"
}
