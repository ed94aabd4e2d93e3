# The figures of the questions asked of the whole record book, on a store of
# 5,000 hosts and 150,000 operations whose installs and updates name the
# article they put in place: `software` beside the sqlite3 shell running the
# same query, `faellig` alone, and `vorgang buchen` over 100 hosts (one
# transaction of 100 operations). Sourced by bench/run.

auswertung_hosts=5000
auswertung_vorgaenge=150000

# The rows of `software` by one query with a window, as a user of the
# sqlite3 shell would ask for them.
software_query="WITH installiert AS (
  SELECT v.host_id, a.dienst, a.version, a.id AS artikel_id, v.erstellt_am AS seit, v.id AS vorgang_id,
    row_number() OVER (PARTITION BY v.host_id, a.dienst ORDER BY v.erstellt_am DESC, v.rowid DESC) AS neueste
  FROM vorgang v JOIN artikel a ON a.id = v.nach_artikel_id
  WHERE v.geloescht_am IS NULL AND v.status = 'erfolg' AND v.typ IN ('install','update'))
SELECT h.name, i.dienst, i.version, substr(i.seit,1,16), substr(i.vorgang_id,1,8)
  FROM installiert i JOIN host h ON h.id = i.host_id AND h.geloescht_am IS NULL
  WHERE i.neueste = 1 ORDER BY h.name, i.dienst"

# goal_cell NAME LIMIT-SECONDS: "met" or "MISSED" for the median of NAME.
goal_cell() {
  awk -v s="$(median "$1" 0)" -v l="$2" 'BEGIN { print (s <= l) ? "met" : "MISSED" }'
}

bench_auswertung() {
  [ -z "$smoke" ] || auswertung_hosts=200 auswertung_vorgaenge=2000
  local store="$work/auswertung.db"
  note "auswertung: store with $(thousands "$auswertung_hosts") hosts and $(thousands "$auswertung_vorgaenge") operations ..."
  "$root/bench/lib/make_store.sh" "$korvane" "$store" "$auswertung_hosts" "$auswertung_vorgaenge"
  # Installs and updates name an article of their service, one of its
  # versions by the operation's number.
  sqlite3 "$store" "CREATE TEMP TABLE nummer AS SELECT id, dienst,
      row_number() OVER (PARTITION BY dienst ORDER BY version) % 5 AS n FROM artikel;
    UPDATE vorgang SET nach_artikel_id = (SELECT id FROM nummer
      WHERE nummer.dienst = vorgang.dienst AND nummer.n = vorgang.rowid % 5)
    WHERE typ IN ('install','update'); PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null

  note "auswertung: software ..."
  KORVANE_DB="$store" timed software -N "$korvane software" "sqlite3 $store \"$software_query\""
  figure_time "Auswertung" "software, ≤50 ms $(goal_cell software 0.050) (sqlite3 same query)" software "-"
  local ours_rows ref_rows
  ours_rows=$(k "$store" software | tail -n +2 | wc -l)
  ref_rows=$(sqlite3 "$store" "$software_query" | wc -l)
  [ "$ours_rows" = "$ref_rows" ] || note "warning: software listed $ours_rows rows, sqlite3 $ref_rows"

  note "auswertung: faellig ..."
  KORVANE_DB="$store" timed faellig -N -i "$korvane faellig"
  record "Auswertung" "faellig, ≤50 ms $(goal_cell faellig 0.050)" "$(ms "$(median faellig 0)")" "-" "-" "-"

  # Each run books 100 operations more; the store grows by a few hundred
  # rows over all runs, which changes nothing measurable.
  note "auswertung: vorgang buchen over 100 hosts ..."
  local hosts nach
  hosts=$(sqlite3 "$store" "SELECT group_concat(name, ' ') FROM (SELECT name FROM host
      WHERE geloescht_am IS NULL ORDER BY name LIMIT 100)")
  nach=$(sqlite3 "$store" "SELECT version FROM artikel WHERE dienst = 'nginx' ORDER BY version LIMIT 1")
  KORVANE_DB="$store" timed buchen -N "$korvane vorgang buchen update nginx $hosts --nach $nach \
      --status erfolg --position material ok nginx --admin bench"
  record "Auswertung" "vorgang buchen, 100 hosts, ≤100 ms $(goal_cell buchen 0.100)" \
    "$(ms "$(median buchen 0)")" "-" "-" "-"
}
