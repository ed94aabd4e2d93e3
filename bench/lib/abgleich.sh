# The figures of abgleich, the team cycle in one command: the replication
# benchmark's fleet (240,000 rows) in a clone of a bare repository on disk,
# cycles with 10 rows changed in the store before each, and cycles with
# nothing changed (what the service's timer mostly meets). git's share (every git
# process that abgleich starts, timed by a wrapper found first on the PATH)
# is printed apart from korvane's own, which is the whole cycle's wall time
# less git's. Sourced by bench/run.

bench_abgleich() {
  local dir="$work/abgleich" t
  mkdir -p "$dir/bin" "$dir/home"
  note "abgleich: building the store and the repository ..."
  local unit=2000
  [ -z "$smoke" ] || unit=20
  k "$dir/fleet.db" init >/dev/null
  sqlite3 -cmd ".parameter set @unit $unit" "$dir/fleet.db" <"$root/bench/replication-data.sql"
  local real_git
  real_git=$(command -v git)
  # Each git run adds its wall time in nanoseconds to git.log.
  cat >"$dir/bin/git" <<WRAP
#!/bin/sh
start=\$(date +%s%N)
"$real_git" "\$@"
status=\$?
echo \$((\$(date +%s%N) - start)) >>"$dir/git.log"
exit \$status
WRAP
  chmod +x "$dir/bin/git"
  local -a env=(env HOME="$dir/home" GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=bench
                GIT_AUTHOR_EMAIL=bench@example.org GIT_COMMITTER_NAME=bench
                GIT_COMMITTER_EMAIL=bench@example.org)
  "${env[@]}" "$real_git" init -q --bare -b main "$dir/origin.git"
  "${env[@]}" "$real_git" clone -q "$dir/origin.git" "$dir/clone" 2>/dev/null
  echo 'fleet.json merge=korvane' >"$dir/clone/.gitattributes"
  k "$dir/fleet.db" export >"$dir/clone/fleet.json"
  (cd "$dir/clone" && "${env[@]}" "$real_git" add . &&
     "${env[@]}" "$real_git" commit -qm fleet && "${env[@]}" "$real_git" push -q origin main)
  # The first cycle sets up the driver and the base.
  "${env[@]}" KORVANE_DB="$dir/fleet.db" PATH="$dir/bin:$PATH" "$korvane" abgleich \
    "$dir/clone/fleet.json" >/dev/null

  local rows
  rows=$(thousands "$(sqlite3 "$dir/fleet.db" "SELECT $(printf "(SELECT count(*) FROM %s)+" \
    hersteller lieferant verkaeufer host deploy artikel lager vorgang vorgang_position secret_ref)0")")
  local section="Abgleich against a bare repository, $rows rows"
  abgleich_cycles "$dir" 10 "$section" "one cycle, 10 changed rows"
  abgleich_cycles "$dir" 0 "$section" "one cycle, nothing changed"
}

# abgleich_cycles DIR CHANGED SECTION FIGURE: $runs cycles, each after
# CHANGED rows of the store were changed; records korvane's own median time
# beside git's, and against the goal of 1 s.
abgleich_cycles() {
  local dir=$1 changed=$2 section=$3 figure=$4
  note "abgleich: $runs cycles, $changed changed rows ..."
  local totals=() gits=() run start end
  for ((run = 1; run <= runs; run++)); do
    [ "$changed" = 0 ] || sqlite3 "$dir/fleet.db" \
      "UPDATE host SET kommentar = 'bench $changed $run ' || rowid WHERE rowid IN (SELECT rowid FROM host ORDER BY rowid LIMIT $changed)"
    sync
    : >"$dir/git.log"
    start=$(date +%s%N)
    "${env[@]}" KORVANE_DB="$dir/fleet.db" PATH="$dir/bin:$PATH" "$korvane" abgleich \
      "$dir/clone/fleet.json" >"$dir/summary.txt"
    end=$(date +%s%N)
    grep -q "hinaus +0/~$changed" "$dir/summary.txt" ||
      note "warning: abgleich sent: $(head -1 "$dir/summary.txt")"
    totals+=("$((end - start))")
    gits+=("$(awk '{ s += $1 } END { print s + 0 }' "$dir/git.log")")
  done
  local mid=$(( (runs + 1) / 2 )) total git own
  total=$(printf '%s\n' "${totals[@]}" | sort -n | sed -n "${mid}p")
  git=$(printf '%s\n' "${gits[@]}" | sort -n | sed -n "${mid}p")
  own=$(awk -v t="$total" -v g="$git" 'BEGIN { print (t - g) / 1e9 }')
  record "$section" "$figure: korvane (reference: git)" "$(ms "$own")" \
    "$(ms "$(awk -v g="$git" 'BEGIN { print g / 1e9 }')")" "-" "-"
  record "$section" "$figure: korvane against 1 s" "$(ms "$own")" "1.00 s" "$(ratio "$own" 1)" "<=1"
}
