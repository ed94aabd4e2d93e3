# The figures of single commands: start-up with a small listing, booking an
# operation, and a listing at scale, each beside the sqlite3 shell doing the
# same work on the same kind of store. Sourced by bench/run.

# The listing's own query, as korvane runs it.
hosts_query="SELECT name, arch, os, COALESCE(rolle, '-') FROM v_host_inventory"

bench_startup() {
  note "stores for the command figures ..."
  "$root/bench/lib/make_store.sh" "$korvane" "$work/small.db" "$small_hosts" 2000
  "$root/bench/lib/make_store.sh" "$korvane" "$work/large.db" "$large_hosts" 2000

  note "start-up: hosts on $(thousands "$small_hosts") hosts ..."
  KORVANE_DB="$work/small.db" t_runs=$((runs * 20)) t_warmup=20 timed startup -N \
    "$korvane hosts" "sqlite3 $work/small.db \"$hosts_query\""
  figure_time "Commands" "hosts, $(thousands "$small_hosts") hosts (sqlite3 same query)" startup "<=1.2"

  note "booking: vorgang add with 5 line items ..."
  bench_booking

  note "listing: hosts on $(thousands "$large_hosts") hosts ..."
  KORVANE_DB="$work/large.db" timed list-large -N \
    "$korvane hosts" "sqlite3 -column $work/large.db \"$hosts_query\""
  figure_time "Commands" "hosts, $(thousands "$large_hosts") hosts (sqlite3 -column)" list-large "<=1.0"
}

# One operation with five line items: korvane reads it as JSON, the sqlite3
# shell runs the same lookup and inserts in one transaction, with foreign
# keys on and the operation's id bound as a parameter.
bench_booking() {
  local host
  host=$(sqlite3 "$work/small.db" "SELECT name FROM host WHERE geloescht_am IS NULL ORDER BY rowid LIMIT 1")
  cp "$work/small.db" "$work/book-k.db"
  cp "$work/small.db" "$work/book-s.db"
  cat >"$work/booking.json" <<JSON
{"typ": "update", "dienst": "nginx", "admin": "jo", "host": "$host", "status": "erfolg",
 "positionen": [
  {"art": "material", "inhalt": "nginx 1.24.0 -> 1.26.2", "status": "ok", "hash": "sha256:3f5a9c0e1b2d4f6a"},
  {"art": "dienstleistung", "inhalt": "Konfiguration geprüft, Dienst neu geladen", "status": "ok"},
  {"art": "material", "inhalt": "openssl 3.0.13 -> 3.0.15", "hash": "sha256:9b1c2d3e4f5a6b7c"},
  {"art": "dienstleistung", "inhalt": "Zertifikate erneuert"},
  {"art": "dienstleistung", "inhalt": "Monitoring angepasst, Alarme geprüft"}]}
JSON
  local insert="INSERT INTO vorgang_position (vorgang_id,reihenfolge,art,inhalt,status,hash) VALUES"
  cat >"$work/booking.sql" <<SQL
.parameter set @id lower(hex(randomblob(16)))
PRAGMA foreign_keys = ON;
BEGIN;
INSERT INTO vorgang (id,typ,dienst,admin,status,host_id,verkaeufer_id)
  VALUES (@id, 'update', 'nginx', 'jo', 'erfolg',
          (SELECT id FROM host WHERE name = '$host' AND geloescht_am IS NULL), NULL);
$insert (@id, 1, 'material', 'nginx 1.24.0 -> 1.26.2', 'ok', 'sha256:3f5a9c0e1b2d4f6a');
$insert (@id, 2, 'dienstleistung', 'Konfiguration geprüft, Dienst neu geladen', 'ok', NULL);
$insert (@id, 3, 'material', 'openssl 3.0.13 -> 3.0.15', 'offen', 'sha256:9b1c2d3e4f5a6b7c');
$insert (@id, 4, 'dienstleistung', 'Zertifikate erneuert', 'offen', NULL);
$insert (@id, 5, 'dienstleistung', 'Monitoring angepasst, Alarme geprüft', 'offen', NULL);
COMMIT;
SQL
  # Both sides need a shell for standard input; hyperfine subtracts its start.
  t_runs=$((runs * 10)) t_warmup=5 timed booking \
    "KORVANE_DB=$work/book-k.db $korvane vorgang add < $work/booking.json" \
    "sqlite3 $work/book-s.db < $work/booking.sql"
  figure_time "Commands" "vorgang add, 5 items (sqlite3 BEGIN…COMMIT)" booking "<=1.5"
  local booked
  booked=$(sqlite3 "$work/book-k.db" "SELECT count(*) FROM vorgang_position WHERE vorgang_id =
             (SELECT id FROM vorgang ORDER BY rowid DESC LIMIT 1)")
  [ "$booked" = 5 ] || note "warning: korvane's last booking holds $booked line items, not 5"
}

# figure_time SECTION FIGURE NAME TARGET: ours is command 0, the reference 1.
figure_time() {
  local ours ref
  ours=$(median "$3" 0)
  ref=$(median "$3" 1)
  record "$1" "$2" "$(ms "$ours")" "$(ms "$ref")" "$(ratio "$ours" "$ref")" "$4"
}
