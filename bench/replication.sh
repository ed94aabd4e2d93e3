#!/usr/bin/env bash
# Replication benchmark: builds a Release korvane, fills a realistic store and
# prints medians of export, import, re-import and sync beside the sqlite3 shell,
# their instruction counts where perf stat may count them, the peak memory of
# an export and of an import beside that store's dump, and of a hostile import.
#   UNIT=2000 (the default) gives 240,000 rows; 120 rows per unit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
runs=${RUNS:-7}
unit=${UNIT:-2000}
[ -z "${BENCH_SMOKE:-}" ] || unit=20

for tool in sqlite3 hyperfine jq /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool missing (scripts/setup bench)" >&2; exit 1; }
done

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF \
  -DKORVANE_WERROR="${KORVANE_WERROR:-OFF}" >/dev/null
cmake --build build-release -j2 --target korvane >/dev/null
korvane="$root/build-release/korvane"

work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
k() { local store=$1; shift; KORVANE_DB="$store" "$korvane" "$@"; }

# The catalogue's tables and columns, as the export selects them.
tables=(hersteller lieferant verkaeufer host deploy artikel lager vorgang vorgang_position secret_ref)
columns() {
  sqlite3 full.db "SELECT group_concat(name, ',') FROM pragma_table_info('$1') WHERE name <> 'daten'"
}

echo "bench: building the stores ..." >&2
k empty.db init >/dev/null
cp empty.db full.db
sqlite3 -cmd ".parameter set @unit $unit" full.db < "$root/bench/replication-data.sql"
k full.db export > dump.json
rows=$(sqlite3 full.db "SELECT $(printf "(SELECT count(*) FROM %s)+" "${tables[@]}")0")

selects=""
{
  echo "PRAGMA foreign_keys = ON;"
  echo "BEGIN;"
  for t in "${tables[@]}"; do
    cols=$(columns "$t")
    selects+="SELECT $cols FROM $t ORDER BY id;"
    sqlite3 -cmd '.headers on' -cmd ".mode insert $t" full.db "SELECT $cols FROM $t ORDER BY id"
  done
  echo "COMMIT;"
} > inserts.sql

# Two stores that differ in about 10% of rows: each side edits 5% of every
# table, and the edit trigger gives those rows a newer change time.
cp full.db a.db
cp full.db b.db
for t in "${tables[@]}"; do
  sqlite3 a.db "UPDATE $t SET geloescht_am = datetime('now') WHERE rowid % 20 = 1"
  sqlite3 b.db "UPDATE $t SET geaendert_am = geaendert_am WHERE rowid % 20 = 2"
done

# The stores and scripts above are a gigabyte of new files at 1,000,000
# rows, and each import writes its store and log anew; the kernel writes
# them back within half a minute, which must not fall into the next run's
# figure (export of that size took 2.7 s in such a run and 1.3 s alone,
# re-import 3.8 s and 2.6 s). So every run is prepared with a sync.
sync

fresh() { echo "cp empty.db $1; rm -f $1-wal $1-shm; sync"; }
bench() {  # name, then hyperfine arguments; records the medians in $name.json
  local name=$1; shift
  hyperfine --runs "$runs" --warmup 1 --style none --export-json "$name.json" "$@" >/dev/null
}
median() { jq -r ".results[$2].median" "$1.json"; }

echo "bench: export ..." >&2
bench export --prepare sync "KORVANE_DB=full.db $korvane export" "sqlite3 -json full.db '$selects'"
# The same into a file and into a pipe, where a user sends the dump: ssh
# reads it from a pipe.
bench exportdest --prepare "rm -f out.json; sync" \
  "KORVANE_DB=full.db $korvane export > out.json" "sqlite3 -json full.db '$selects' > out.json" \
  "KORVANE_DB=full.db $korvane export | cat > out.json" \
  "sqlite3 -json full.db '$selects' | cat > out.json"
echo "bench: import ..." >&2
bench import --prepare "$(fresh t.db)" \
  "KORVANE_DB=t.db $korvane import < dump.json" "sqlite3 t.db < inserts.sql"
echo "bench: re-import ..." >&2
cp full.db re.db
bench reimport --prepare sync "KORVANE_DB=re.db $korvane import < dump.json"
echo "bench: sync ..." >&2
bench sync --prepare "cp a.db sa.db; cp b.db sb.db; rm -f sa.db-* sb.db-*; sync" \
  "KORVANE_DB=sa.db $korvane sync sb.db"

# Work in proportion to the change: syncs of a copy of the store that
# differs in no row, in 10 rows and in a tenth of its rows, beside the floor
# of reading both stores' ids and change times with the shell; and an import
# of a 10-row dump (5 hosts, 5 operations, each changed) into the store.
# A team's stores have synced before, and keep what that sync learnt of
# their rows (the bucket sums); the pairs are copies of such a store,
# changed by the shell after it, and the first sync of two stores that never
# synced stands beside them.
echo "bench: sync and import of few rows ..." >&2
cp full.db synced.db
cp full.db synced-peer.db
k synced.db sync synced-peer.db >/dev/null
rm -f synced-peer.db*
cp synced.db same.db
cp synced.db ten.db
sqlite3 ten.db "UPDATE host SET kommentar = 'geaendert' WHERE rowid <= 10"
cp synced.db tenth.db
for t in "${tables[@]}"; do
  sqlite3 tenth.db "UPDATE $t SET geaendert_am = geaendert_am WHERE rowid % 10 = 3"
done
differ_tenth=$(sqlite3 tenth.db "SELECT $(printf "(SELECT count(*) FROM %s WHERE rowid %% 10 = 3)+" "${tables[@]}")0")
id_scan=""
for t in "${tables[@]}"; do id_scan+="SELECT sum(length(id) + length(geaendert_am)) FROM $t;"; done
pair() { echo "cp ${2:-synced}.db sa.db; cp $1.db sb.db; rm -f sa.db-* sb.db-*; sync"; }
bench syncdiff \
  --prepare "$(pair same)" "KORVANE_DB=sa.db $korvane sync sb.db" \
  --prepare "$(pair ten)" "KORVANE_DB=sa.db $korvane sync sb.db" \
  --prepare "$(pair tenth)" "KORVANE_DB=sa.db $korvane sync sb.db 2>/dev/null" \
  --prepare sync "sqlite3 full.db '$id_scan' >/dev/null && sqlite3 same.db '$id_scan' >/dev/null" \
  --prepare "$(pair full full)" "KORVANE_DB=sa.db $korvane sync sb.db"
small_dump() {  # OFFSET: 5 hosts and 5 operations of full.db from there on, each a day later
  local t
  printf '{"version": 1, "tables": {'
  for t in host vorgang; do
    [ "$t" = host ] || printf ', '
    printf '"%s": ' "$t"
    sqlite3 -json full.db "SELECT $(columns "$t" | sed "s/geaendert_am/datetime(geaendert_am, '+1 day') AS geaendert_am/")
                           FROM $t ORDER BY id LIMIT 5 OFFSET $1"
  done
  printf '}}\n'
}
small_dump 0 > ten.json
# The first small import creates the index that its checks look items up
# by (once per store); the runs start from a store that has it, made by the
# import of other rows.
small_dump 5 > other-ten.json
cp full.db small-base.db
KORVANE_DB=small-base.db "$korvane" import < other-ten.json >/dev/null 2>&1
bench smallimport --prepare "cp small-base.db si.db; rm -f si.db-*; sync" \
  "KORVANE_DB=si.db $korvane import < ten.json" \
  --prepare "cp full.db si.db; rm -f si.db-*; sync" "KORVANE_DB=si.db $korvane import < ten.json"

peak_kb=()
for _ in $(seq "$((runs < 3 ? runs : 3))"); do
  eval "$(fresh t.db)"
  peak_kb+=("$( { KORVANE_DB=t.db /usr/bin/time -v "$korvane" import < dump.json >/dev/null; } 2>&1 |
               awk -F': ' '/Maximum resident set size/ {print $2}')")
done
peak=$(printf '%s\n' "${peak_kb[@]}" | sort -n | sed -n "$(( (${#peak_kb[@]} + 1) / 2 ))p")
dump_bytes=$(stat -c %s dump.json)

# A hostile dump: millions of rows without any member (3 bytes each), all
# read before the merge refuses the first. Whatever the dump, the import
# must stay within 2.5 times its size plus 32 MiB: rows held as a vector of
# full-width cells would take 68 times its size.
echo "bench: hostile import ..." >&2
hostile_rows=3000000
[ -z "${BENCH_SMOKE:-}" ] || hostile_rows=30000
awk -v n="$hostile_rows" 'BEGIN {
  printf "{\"version\": 1, \"tables\": {\"vorgang_position\": [{}"
  for (i = 1; i < n; i++) printf ",{}"
  printf "]}}"
}' >hostile.json
eval "$(fresh t.db)"
KORVANE_DB=t.db /usr/bin/time -o hostile.time -v "$korvane" import <hostile.json >/dev/null 2>&1 || true
hostile_peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' hostile.time)
hostile_bytes=$(stat -c %s hostile.json)
hostile_allowed=$((hostile_bytes * 5 / 2 / 1024 + 32 * 1024))  # KiB

# The program's own peak memory (RssAnon: not the pages of a mapped store
# file, which are the kernel's cache) of `korvane ARGS...` with KORVANE_DB
# set, its output to OUT (a file) or, with a leading "|", through cat, in
# KiB; sampled every few milliseconds.
anon_peak() {  # STORE INPUT OUT ARGS...
  local store=$1 input=$2 out=$3 pid max=0 key value _
  shift 3
  if [ "${out#|}" != "$out" ]; then
    KORVANE_DB=$store "$korvane" "$@" <"$input" > >(cat >"${out#|}") 2>/dev/null &
  else
    KORVANE_DB=$store "$korvane" "$@" <"$input" >"$out" 2>/dev/null &
  fi
  pid=$!
  while [ -r "/proc/$pid/status" ]; do
    while read -r key value _; do
      [ "$key" = RssAnon: ] && [ "$value" -gt "$max" ] && max=$value
    done <"/proc/$pid/status" 2>/dev/null || true
    sleep 0.002
  done
  wait "$pid" || true
  echo "$max"
}

mib_of() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }

# The export's peak memory, into a file (written in place) and into a pipe
# (held in a temporary file until the dump is whole).
export_peak() {  # file|pipe
  local kb=()
  for _ in $(seq "$((runs < 3 ? runs : 3))"); do
    if [ "$1" = file ]; then
      KORVANE_DB=full.db /usr/bin/time -o export.time -v "$korvane" export >peak.json
    else
      KORVANE_DB=full.db /usr/bin/time -o export.time -v "$korvane" export | cat >peak.json
    fi
    cmp -s peak.json dump.json || echo "bench: warning: export into a $1 differs from the dump" >&2
    kb+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' export.time)")
  done
  printf '%s\n' "${kb[@]}" | sort -n | sed -n "$(( (${#kb[@]} + 1) / 2 ))p"
}
echo "bench: export memory ..." >&2
export_file_peak=$(export_peak file)
export_pipe_peak=$(export_peak pipe)
export_file_anon=$(anon_peak full.db /dev/null peak.json export)
export_pipe_anon=$(anon_peak full.db /dev/null "|peak.json" export)
eval "$(fresh t.db)"
import_anon=$(anon_peak t.db dump.json /dev/null import)
rm -f peak.json

# Instructions counted by perf stat (user space), where the machine allows it:
# unlike the wall clock, they hardly change with the load of a shared machine.
instructions() {  # command...; prints the count, or nothing
  perf stat -x, -e instructions:u -o perf.txt "$@" >/dev/null 2>&1 || return 0
  awk -F, '$3 ~ /^instructions/ && $1 ~ /^[0-9]+$/ {print $1}' perf.txt
}
counted=""
if command -v perf >/dev/null && [ -n "$(instructions true)" ]; then
  echo "bench: instruction counts ..." >&2
  export_i=$(KORVANE_DB=full.db instructions "$korvane" export)
  export_si=$(instructions sqlite3 -json full.db "$selects")
  eval "$(fresh t.db)"
  import_i=$(KORVANE_DB=t.db instructions sh -c "exec $korvane import < dump.json")
  eval "$(fresh t.db)"
  import_si=$(instructions sh -c "exec sqlite3 t.db < inserts.sql")
  cp full.db ri.db
  reimport_i=$(KORVANE_DB=ri.db instructions sh -c "exec $korvane import < dump.json")
  rm -f ri.db*
  # All five, or none: a ratio needs both of its counts.
  if [ -n "$export_i" ] && [ -n "$export_si" ] && [ -n "$import_i" ] && [ -n "$import_si" ] &&
     [ -n "$reimport_i" ]; then
    counted=1
  fi
else
  echo "bench: perf stat may not count instructions here; wall clock only" >&2
fi

# Sanity: the import result and the sync summary of the prepared stores.
# The data holds operations that the import warns about; their lines are
# counted, not printed.
eval "$(fresh t.db)"
import_line=$(k t.db import < dump.json 2>import.err)
import_line+=" ($(grep -c '^warnung: ' import.err || true) warnings)"
reimport_line=$(k re.db import < dump.json 2>/dev/null)
cp a.db sa.db; cp b.db sb.db; rm -f sa.db-* sb.db-*
sync_line=$(k sa.db sync sb.db 2>/dev/null)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
secs() { awk -v s="$1" 'BEGIN { printf "%.3f s", s }'; }
giga() { awk -v n="$1" 'BEGIN { printf "%.2f G", n / 1e9 }'; }
export_k=$(median export 0) export_s=$(median export 1)
import_k=$(median import 0) import_s=$(median import 1)
reimport_k=$(median reimport 0) sync_k=$(median sync 0)

echo
echo "korvane replication benchmark: $rows rows, dump $((dump_bytes / 1024 / 1024)) MiB," \
     "median of $runs runs, $(nproc) cores, sqlite3 $(sqlite3 --version | cut -d' ' -f1)"
printf '%-34s %10s %10s %8s %8s\n' "" korvane sqlite3 ratio target
printf '%-34s %10s %10s %8s %8s\n' "export vs sqlite3 -json" "$(secs "$export_k")" \
  "$(secs "$export_s")" "$(ratio "$export_k" "$export_s")" "<=0.4x"
printf '%-34s %10s %10s %8s %8s\n' "export into a file, the same" "$(secs "$(median exportdest 0)")" \
  "$(secs "$(median exportdest 1)")" "$(ratio "$(median exportdest 0)" "$(median exportdest 1)")" "<=0.3x"
printf '%-34s %10s %10s %8s %8s\n' "export into a pipe, the same" "$(secs "$(median exportdest 2)")" \
  "$(secs "$(median exportdest 3)")" "$(ratio "$(median exportdest 2)" "$(median exportdest 3)")" "<=0.35x"
printf '%-34s %10s %10s %8s %8s\n' "import into empty vs INSERT script" "$(secs "$import_k")" \
  "$(secs "$import_s")" "$(ratio "$import_k" "$import_s")" "<=0.4x"
printf '%-34s %10s %10s %8s %8s\n' "re-import (+0/~0) vs INSERT script" "$(secs "$reimport_k")" \
  "$(secs "$import_s")" "$(ratio "$reimport_k" "$import_s")" "<=0.2x"
printf '%-34s %10s %10s %8s %8s\n' "sync, ~10% of rows differ" "$(secs "$sync_k")" "-" "-" "-"
for i in 0 1 2; do
  printf '%-34s %10s %10s %8s %8s\n' "sync, $(echo "0 10 $differ_tenth" | cut -d' ' -f$((i + 1))) rows differ vs id scan" \
    "$(secs "$(median syncdiff $i)")" "$(secs "$(median syncdiff 3)")" \
    "$(ratio "$(median syncdiff $i)" "$(median syncdiff 3)")" "-"
done
printf '%-34s %10s %10s %8s %8s\n' "first sync, 0 differ vs id scan" \
  "$(secs "$(median syncdiff 4)")" "$(secs "$(median syncdiff 3)")" \
  "$(ratio "$(median syncdiff 4)" "$(median syncdiff 3)")" "-"
printf '%-34s %10s %10s %8s %8s\n' "import of 10 rows (first, index)" "$(secs "$(median smallimport 0)")" \
  "$(secs "$(median smallimport 1)")" "-" "-"
if [ -n "$counted" ]; then
  printf '%-34s %10s %10s %8s %8s\n' "export, instructions" "$(giga "$export_i")" \
    "$(giga "$export_si")" "$(ratio "$export_i" "$export_si")" "<=0.4x"
  printf '%-34s %10s %10s %8s %8s\n' "import, instructions" "$(giga "$import_i")" \
    "$(giga "$import_si")" "$(ratio "$import_i" "$import_si")" "<=0.4x"
  printf '%-34s %10s %10s %8s %8s\n' "re-import, instructions" "$(giga "$reimport_i")" \
    "$(giga "$import_si")" "$(ratio "$reimport_i" "$import_si")" "<=0.2x"
fi
printf '%-34s %10s %10s %8s %8s\n' "export peak RSS vs dump, to a file" "$((export_file_peak / 1024)) MiB" \
  "$((dump_bytes / 1024 / 1024)) MiB" "$(ratio "$((export_file_peak * 1024))" "$dump_bytes")" "<=1.2x"
printf '%-34s %10s %10s %8s %8s\n' "export peak RSS vs dump, to a pipe" "$((export_pipe_peak / 1024)) MiB" \
  "$((dump_bytes / 1024 / 1024)) MiB" "$(ratio "$((export_pipe_peak * 1024))" "$dump_bytes")" "<=1.2x"
printf '%-34s %10s %10s %8s %8s\n' "export RssAnon vs dump, file/pipe" \
  "$(mib_of "$export_file_anon")/$(mib_of "$export_pipe_anon")" "$((dump_bytes / 1024 / 1024)) MiB" \
  "$(ratio "$((export_pipe_anon * 1024))" "$dump_bytes")" "<=0.3x"
printf '%-34s %10s %10s %8s %8s\n' "import RssAnon vs dump size" "$(mib_of "$import_anon")" \
  "$((dump_bytes / 1024 / 1024)) MiB" "$(ratio "$((import_anon * 1024))" "$dump_bytes")" "<=0.8x"
printf '%-34s %10s %10s %8s %8s\n' "import peak RSS vs dump size" "$((peak / 1024)) MiB" \
  "$((dump_bytes / 1024 / 1024)) MiB" "$(ratio "$((peak * 1024))" "$dump_bytes")" "<=2.5x"
printf '%-34s %10s %10s %8s %8s\n' "hostile import vs 2.5x input+32MiB" "$((hostile_peak / 1024)) MiB" \
  "$((hostile_allowed / 1024)) MiB" "$(ratio "$hostile_peak" "$hostile_allowed")" "<=1x"
echo
echo "  $import_line"
echo "  re-import: $reimport_line"
echo "  $sync_line"

# bench/run folds these figures into its one table (see bench/lib/table.sh).
if [ -n "${BENCH_FIGURES:-}" ]; then
  section="Replication, $rows rows, dump $((dump_bytes / 1024 / 1024)) MiB (bench/replication.sh)"
  figure() { printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$section" "$@" >>"$BENCH_FIGURES"; }
  plain() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
  micros() { awk -v s="$1" -v n="$rows" 'BEGIN { printf "%.2f µs", s / n * 1e6 }'; }
  figure "export (sqlite3 -json)" "$(secs "$export_k")" "$(secs "$export_s")" \
    "$(plain "$export_k" "$export_s")" "<=0.4"
  figure "export into a file (sqlite3 -json into a file)" "$(secs "$(median exportdest 0)")" \
    "$(secs "$(median exportdest 1)")" "$(plain "$(median exportdest 0)" "$(median exportdest 1)")" "<=0.3"
  figure "export into a pipe (sqlite3 -json into a pipe)" "$(secs "$(median exportdest 2)")" \
    "$(secs "$(median exportdest 3)")" "$(plain "$(median exportdest 2)" "$(median exportdest 3)")" "<=0.35"
  figure "import into empty (sqlite3 INSERT script)" "$(secs "$import_k")" "$(secs "$import_s")" \
    "$(plain "$import_k" "$import_s")" "<=0.4"
  figure "re-import, +0/~0 (sqlite3 INSERT script)" "$(secs "$reimport_k")" "$(secs "$import_s")" \
    "$(plain "$reimport_k" "$import_s")" "<=0.2"
  # Per row, so that the sizes of bench/run --million show linear growth.
  figure "export per row" "$(micros "$export_k")" "$(micros "$export_s")" "-" "-"
  figure "import into empty per row" "$(micros "$import_k")" "$(micros "$import_s")" "-" "-"
  figure "re-import per row" "$(micros "$reimport_k")" "$(micros "$import_s")" "-" "-"
  figure "sync, ~10% of rows differ" "$(secs "$sync_k")" "-" "-" "-"
  # Goals in milliseconds (at 240,000 rows: 60, 60, 600 and 15; at 1,000,000
  # rows 200 for 10 rows differing, and 25 for the import), so the ratio
  # column shows ours over the floor, and the goal stands in the name.
  ms_of() { awk -v s="$1" 'BEGIN { v = s * 1000; printf (v < 10 ? "%.2f ms" : (v < 100 ? "%.1f ms" : "%.0f ms")), v }'; }
  floor_k=$(median syncdiff 3)
  figure "sync, 0 rows differ (shell: ids, times)" "$(ms_of "$(median syncdiff 0)")" \
    "$(ms_of "$floor_k")" "$(plain "$(median syncdiff 0)" "$floor_k")" "-"
  figure "sync, 10 rows differ (shell: ids, times)" "$(ms_of "$(median syncdiff 1)")" \
    "$(ms_of "$floor_k")" "$(plain "$(median syncdiff 1)" "$floor_k")" "-"
  figure "sync, $differ_tenth rows differ (shell: ids, times)" "$(ms_of "$(median syncdiff 2)")" \
    "$(ms_of "$floor_k")" "$(plain "$(median syncdiff 2)" "$floor_k")" "-"
  figure "sync, 0 rows differ, first sync of both" "$(ms_of "$(median syncdiff 4)")" \
    "$(ms_of "$floor_k")" "$(plain "$(median syncdiff 4)" "$floor_k")" "-"
  figure "import of a 10-row dump (first: with index)" "$(ms_of "$(median smallimport 0)")" \
    "$(ms_of "$(median smallimport 1)")" "-" "-"
  if [ -n "$counted" ]; then
    figure "export, instructions (perf stat)" "$(giga "$export_i")" "$(giga "$export_si")" \
      "$(plain "$export_i" "$export_si")" "<=0.4"
    figure "import into empty, instructions" "$(giga "$import_i")" "$(giga "$import_si")" \
      "$(plain "$import_i" "$import_si")" "<=0.4"
    figure "re-import, instructions" "$(giga "$reimport_i")" "$(giga "$import_si")" \
      "$(plain "$reimport_i" "$import_si")" "<=0.2"
  fi
  figure "export peak memory, to a file (dump size)" "$((export_file_peak / 1024)) MiB" \
    "$((dump_bytes / 1024 / 1024)) MiB" "$(plain "$((export_file_peak * 1024))" "$dump_bytes")" "<=1.2"
  figure "export peak memory, to a pipe (dump size)" "$((export_pipe_peak / 1024)) MiB" \
    "$((dump_bytes / 1024 / 1024)) MiB" "$(plain "$((export_pipe_peak * 1024))" "$dump_bytes")" "<=1.2"
  figure "export RssAnon, to a file (dump size)" "$(mib_of "$export_file_anon")" \
    "$((dump_bytes / 1024 / 1024)) MiB" "$(plain "$((export_file_anon * 1024))" "$dump_bytes")" "<=0.3"
  figure "export RssAnon, to a pipe (dump size)" "$(mib_of "$export_pipe_anon")" \
    "$((dump_bytes / 1024 / 1024)) MiB" "$(plain "$((export_pipe_anon * 1024))" "$dump_bytes")" "<=0.3"
  figure "import RssAnon (dump size)" "$(mib_of "$import_anon")" \
    "$((dump_bytes / 1024 / 1024)) MiB" "$(plain "$((import_anon * 1024))" "$dump_bytes")" "<=0.8"
  figure "import peak memory (dump size)" "$((peak / 1024)) MiB" "$((dump_bytes / 1024 / 1024)) MiB" \
    "$(plain "$((peak * 1024))" "$dump_bytes")" "<=2.5"
  figure "hostile import, $hostile_rows empty rows (2.5x+32MiB)" "$((hostile_peak / 1024)) MiB" \
    "$((hostile_allowed / 1024)) MiB" "$(plain "$hostile_peak" "$hostile_allowed")" "<=1"
fi
