# Timing helpers of bench/run: hyperfine with the run's repetitions, and the
# median of a command over all its runs. Sourced; uses $work, $runs.

# timed NAME [hyperfine arguments...]: the runs land in $work/timed-NAME-*.json.
# t_runs and t_warmup, set for one call, change the counts. The runs are made
# in $rounds rounds that take turns between the commands, so that a change in
# the machine's load (it is shared) falls on all of them alike.
timed() {
  local name=$1 round per
  shift
  per=$(( (${t_runs:-$runs} + rounds - 1) / rounds ))
  for ((round = 0; round < rounds; round++)); do
    hyperfine --runs "$per" --warmup "${t_warmup:-2}" --style none \
      --export-json "$work/timed-$name-$round.json" "$@" >/dev/null 2>"$work/hyperfine.log" || {
      cat "$work/hyperfine.log" >&2
      return 1
    }
  done
}

# median NAME INDEX: the median in seconds over every run of the INDEX-th command.
median() {
  jq -s "[.[].results[$2].times[]] | sort | if length % 2 == 1 then .[length / 2 | floor]
         else (.[length / 2 - 1] + .[length / 2]) / 2 end" "$work"/timed-"$1"-*.json
}

# k STORE ARGS...: korvane on a store.
k() {
  local store=$1
  shift
  KORVANE_DB=$store "$korvane" "$@"
}
