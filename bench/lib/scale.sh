# How export, import and the hosts listing grow with the store: per-row cost
# at each size, korvane beside the sqlite3 shell. Sourced by bench/run.

# The replicated tables and columns, as export selects them.
catalogue=(hersteller lieferant verkaeufer host deploy artikel lager vorgang vorgang_position secret_ref)
catalogue_columns() {
  sqlite3 "$1" "SELECT group_concat(name, ',') FROM pragma_table_info('$2') WHERE name <> 'daten'"
}
# The sqlite3 side of export: every catalogue table as JSON, in id order.
json_selects() {
  local t
  for t in "${catalogue[@]}"; do printf 'SELECT %s FROM %s ORDER BY id;' "$(catalogue_columns "$1" "$t")" "$t"; done
}
# The sqlite3 side of import: every row as an INSERT, in one transaction.
insert_script() {
  local t
  echo "PRAGMA foreign_keys = ON;"
  echo "BEGIN;"
  for t in "${catalogue[@]}"; do
    sqlite3 -cmd '.headers on' -cmd ".mode insert $t" "$1" \
      "SELECT $(catalogue_columns "$1" "$t") FROM $t ORDER BY id"
  done
  echo "COMMIT;"
}
row_count() {
  sqlite3 "$1" "SELECT $(printf "(SELECT count(*) FROM %s)+" "${catalogue[@]}")0"
}

bench_scale() {
  local n
  : >"$work/scale.tsv"
  k "$work/empty.db" init >/dev/null
  for n in "${scale_sizes[@]}"; do
    scale_size "$n"
  done
  print_scale
}

scale_size() {
  local n=$1 store="$work/scale-$1.db" hosts_store="$work/scale-hosts-$1.db"
  local saved_runs=$runs
  [ "$n" -lt 100000 ] || runs=3
  note "scale: stores of $n rows ..."
  # A mixed store of about n rows: a fifth hosts, a fifth secret references,
  # a tenth operations with five line items each; and one of n hosts.
  "$root/bench/lib/make_store.sh" "$korvane" "$store" $((n / 5)) $((n / 10)) 5 $((n / 5))
  "$root/bench/lib/make_store.sh" "$korvane" "$hosts_store" "$n" 100 3 100
  local rows
  rows=$(row_count "$store")

  if k "$store" export >"$work/dump-$n.json" 2>/dev/null; then
    insert_script "$store" >"$work/inserts-$n.sql"
    note "scale: export, $rows rows ..."
    t_warmup=1 timed "export-$n" "KORVANE_DB=$store $korvane export" \
      "sqlite3 -json $store '$(json_selects "$store")'"
    scale_figure "$n" export "$rows" "export-$n"
    note "scale: import, $rows rows ..."
    t_warmup=1 timed "import-$n" --prepare "cp $work/empty.db $work/t.db; rm -f $work/t.db-wal $work/t.db-shm" \
      "KORVANE_DB=$work/t.db $korvane import < $work/dump-$n.json" "sqlite3 $work/t.db < $work/inserts-$n.sql"
    scale_figure "$n" import "$rows" "import-$n"
    rm -f "$work/dump-$n.json" "$work/inserts-$n.sql" "$work"/t.db*
  fi
  note "scale: hosts listing, $n hosts ..."
  KORVANE_DB="$hosts_store" t_warmup=1 timed "list-$n" -N \
    "$korvane hosts" "sqlite3 -column $hosts_store \"$hosts_query\""
  scale_figure "$n" list "$(sqlite3 "$hosts_store" "SELECT count(*) FROM v_host_inventory")" "list-$n"
  rm -f "$store"* "$hosts_store"*
  runs=$saved_runs
}

# scale_figure SIZE KIND ROWS NAME: per-row costs in seconds, ours and the reference's.
scale_figure() {
  printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(median "$4" 0)" "$(median "$4" 1)" >>"$work/scale.tsv"
}

print_scale() {
  echo
  echo "Scale: µs per row, korvane / sqlite3 (rows moved, or hosts listed). \"added\" is the cost"
  echo "of each row added since the size above it: linear growth keeps it level."
  awk -F'\t' '
    function us(t, n) { return t / n * 1e6 }
    function pair(a, b) { return sprintf("%-22s", sprintf("%.2f / %.2f", a, b)) }
    function cell(kind, n) {
      if (!((n, kind) in ours)) return sprintf("%-22s", "-")
      return pair(us(ours[n, kind], rows[n, kind]), us(ref[n, kind], rows[n, kind]))
    }
    function added(kind, n, p,   dn) {
      if (!((n, kind) in ours) || !((p, kind) in ours)) return sprintf("%-22s", "-")
      dn = rows[n, kind] - rows[p, kind]
      return pair(us(ours[n, kind] - ours[p, kind], dn), us(ref[n, kind] - ref[p, kind], dn))
    }
    {
      n = $1; kind = $2; rows[n, kind] = $3; ours[n, kind] = $4; ref[n, kind] = $5
      if (!(n in seen)) { seen[n] = 1; order[++count] = n }
    }
    END {
      printf "  %-12s %-22s %-22s %-22s\n", "size", "export", "import", "hosts listing"
      for (i = 1; i <= count; i++) {
        n = order[i]
        printf "  %-12s %s %s %s\n", n, cell("export", n), cell("import", n), cell("list", n)
        if (i > 1) {
          p = order[i - 1]
          printf "  %-12s %s %s %s\n", "  added", added("export", n, p), added("import", n, p), added("list", n, p)
        }
      }
    }' "$work/scale.tsv"
}
