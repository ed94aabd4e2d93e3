# The figures of merge, git's merge driver for the dump: two dumps of the
# replication benchmark's store (about 98 MiB each), each side with its own
# 5% of rows changed, merged over a base dump of the store they come from.
# Its time beside what the same merge costs through a store (import both
# into an empty store, then export), its peak memory beside the size of the
# two dumps. Then the merge against the base where the other side also
# edited a field of the rows ours retired (rows combined field by field),
# beside the same two dumps merged without a base (each row whole) plus one
# import, and its peak memory beside the three dumps. Sourced by bench/run.

bench_merge() {
  local dir="$work/merge" t
  mkdir -p "$dir"
  note "merge: building the stores ..."
  k "$dir/full.db" init >/dev/null
  # 120 rows per unit: 2000 gives the replication benchmark's 240,000 rows.
  local unit=2000
  [ -z "$smoke" ] || unit=20
  sqlite3 -cmd ".parameter set @unit $unit" "$dir/full.db" <"$root/bench/replication-data.sql"
  cp "$dir/full.db" "$dir/a.db"
  cp "$dir/full.db" "$dir/b.db"
  for t in hersteller lieferant verkaeufer host deploy artikel lager vorgang vorgang_position secret_ref; do
    sqlite3 "$dir/a.db" "UPDATE $t SET geloescht_am = datetime('now') WHERE rowid % 20 = 1"
    sqlite3 "$dir/b.db" "UPDATE $t SET geaendert_am = geaendert_am WHERE rowid % 20 = 2"
  done
  k "$dir/full.db" export >"$dir/base.json"
  k "$dir/a.db" export >"$dir/ours.json"
  k "$dir/b.db" export >"$dir/theirs.json"
  local bytes=$(($(stat -c %s "$dir/ours.json") + $(stat -c %s "$dir/theirs.json")))
  local each
  each=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 2 / 1048576 }')

  note "merge: two dumps of $each MiB ..."
  (cd "$dir" && t_warmup=1 timed merge \
    --prepare "cp ours.json merged.json" "$korvane merge base.json merged.json theirs.json" \
    --prepare "rm -f t.db t.db-wal t.db-shm" \
    "KORVANE_DB=t.db $korvane import < ours.json >/dev/null && KORVANE_DB=t.db $korvane import < theirs.json >/dev/null && KORVANE_DB=t.db $korvane export > through-store.json")
  cmp -s "$dir/merged.json" "$dir/through-store.json" ||
    note "warning: merge wrote other bytes than import, import, export"

  local peaks=() peak
  for _ in $(seq "$((runs < 3 ? runs : 3))"); do
    cp "$dir/ours.json" "$dir/merged.json"
    peaks+=("$( { /usr/bin/time -v "$korvane" merge "$dir/base.json" "$dir/merged.json" \
                   "$dir/theirs.json"; } 2>&1 | awk -F': ' '/Maximum resident set size/ {print $2}')")
  done
  peak=$(printf '%s\n' "${peaks[@]}" | sort -n | sed -n "$(( (${#peaks[@]} + 1) / 2 ))p")

  local section="Merge driver, two dumps of $each MiB"
  local ours ref
  ours=$(median merge 0)
  ref=$(median merge 1)
  record "$section" "merge (import both into an empty store, export)" "$(secs "$ours")" \
    "$(secs "$ref")" "$(ratio "$ours" "$ref")" "<=1"
  record "$section" "merge peak memory (both dumps)" "$((peak / 1024)) MiB" \
    "$((bytes / 1024 / 1024)) MiB" "$(ratio "$((peak * 1024))" "$bytes")" "<=2.5"

  bench_merge_base "$dir"
}

# The merge against the base with rows that both sides changed.
bench_merge_base() {
  local dir=$1 t
  for t in hersteller lieferant verkaeufer host deploy artikel lager vorgang vorgang_position secret_ref; do
    sqlite3 "$dir/b.db" "UPDATE $t SET geaendert_am = datetime(geaendert_am, '+1 hour') WHERE rowid % 20 = 1"
  done
  sqlite3 "$dir/b.db" "UPDATE host SET kommentar = 'ihre' WHERE rowid % 20 = 1"
  k "$dir/b.db" export >"$dir/theirs-both.json"
  : >"$dir/empty.json"
  local bytes=$(($(stat -c %s "$dir/base.json") + $(stat -c %s "$dir/ours.json") +
    $(stat -c %s "$dir/theirs-both.json")))

  note "merge: against the base, rows changed on both sides ..."
  (cd "$dir" && t_warmup=1 timed merge-base \
    --prepare "cp ours.json merged.json" \
    "$korvane merge base.json merged.json theirs-both.json 2>/dev/null" \
    --prepare "cp ours.json merged.json; rm -f t.db t.db-wal t.db-shm" \
    "$korvane merge empty.json merged.json theirs-both.json 2>/dev/null && KORVANE_DB=t.db $korvane import < theirs-both.json >/dev/null")
  cp "$dir/ours.json" "$dir/merged.json"
  "$korvane" merge "$dir/base.json" "$dir/merged.json" "$dir/theirs-both.json" 2>/dev/null
  cmp -s "$dir/merged.json" "$dir/ours.json" && note "warning: the merge against the base changed nothing"

  local peaks=() peak
  for _ in $(seq "$((runs < 3 ? runs : 3))"); do
    cp "$dir/ours.json" "$dir/merged.json"
    /usr/bin/time -v -o "$dir/time.txt" "$korvane" merge "$dir/base.json" "$dir/merged.json" \
      "$dir/theirs-both.json" 2>/dev/null
    peaks+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")")
  done
  peak=$(printf '%s\n' "${peaks[@]}" | sort -n | sed -n "$(( (${#peaks[@]} + 1) / 2 ))p")

  local section="Merge driver against the base, three dumps"
  local ours ref
  ours=$(median merge-base 0)
  ref=$(median merge-base 1)
  record "$section" "merge with base (merge without base, then one import)" "$(secs "$ours")" \
    "$(secs "$ref")" "$(ratio "$ours" "$ref")" "<=1"
  record "$section" "merge with base peak memory (three dumps)" "$((peak / 1024)) MiB" \
    "$((bytes / 1024 / 1024)) MiB" "$(ratio "$((peak * 1024))" "$bytes")" "<=1.5"
}
