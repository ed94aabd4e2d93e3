# The figures of the records taken out for other tools: the hosts as JSON
# beside the sqlite3 shell's JSON of the same columns, and the Ansible
# inventory (hosts with groups and variables) beside ansible-inventory
# reading the same hosts from a static YAML inventory (to show where an
# Ansible run's time goes). Sourced by
# bench/run.

# The columns of `hosts --json`, as the listing reads them.
hosts_json_query="SELECT id, name, arch, os, rolle, vpn_ip, public_ip, kommentar, erstellt_am, geaendert_am
  FROM host WHERE geloescht_am IS NULL ORDER BY name"

# Two groups and three variables for every live host, and variables for
# each group, as an admin's fleet carries them. korvane creates the tables
# (with the first group variable); sqlite3 fills them in one go, with random
# row ids where korvane derives them (an import would refuse such a store's
# dump): the figures only read the rows.
add_groups_and_variables() {
  local store=$1
  KORVANE_DB=$store "$korvane" gruppe var monitoring interval=60 >/dev/null
  sqlite3 "$store" <<'SQL'
BEGIN;
INSERT INTO host_gruppe (id, host_id, gruppe)
  SELECT lower(hex(randomblob(16))), id, g.name FROM host,
    (SELECT 'standort_' AS name UNION ALL SELECT 'monitoring') g
  WHERE geloescht_am IS NULL;
UPDATE host_gruppe SET gruppe = 'standort_' || (rowid % 4) WHERE gruppe = 'standort_';
INSERT INTO host_variable (id, host_id, schluessel, wert)
  SELECT lower(hex(randomblob(16))), id, v.schluessel, v.wert FROM host,
    (SELECT 'ansible_user' AS schluessel, 'deploy' AS wert
     UNION ALL SELECT 'ansible_port', '2222' UNION ALL SELECT 'rack', 'R12') v
  WHERE geloescht_am IS NULL;
INSERT INTO gruppe_variable (id, gruppe, schluessel, wert)
  SELECT lower(hex(randomblob(16))), 'standort_' || n, 'ntp_server', 'ntp' || n || '.example'
  FROM (SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3);
COMMIT;
SQL
}

bench_tools() {
  note "stores for the tools figures ..."
  "$root/bench/lib/make_store.sh" "$korvane" "$work/tools-large.db" "$large_hosts" 100 3 100
  "$root/bench/lib/make_store.sh" "$korvane" "$work/tools-ansible.db" "$ansible_hosts" 100 3 100
  add_groups_and_variables "$work/tools-ansible.db"

  note "hosts --json on $(thousands "$large_hosts") hosts ..."
  KORVANE_DB="$work/tools-large.db" timed hosts-json -N \
    "$korvane hosts --json" "sqlite3 -json $work/tools-large.db \"$hosts_json_query\""
  figure_time "Tools" "hosts --json, $(thousands "$large_hosts") hosts (sqlite3 -json)" hosts-json "<=1.0"
  local ours_rows ref_rows
  ours_rows=$(k "$work/tools-large.db" hosts --json | jq length)
  ref_rows=$(sqlite3 -json "$work/tools-large.db" "$hosts_json_query" | jq length)
  [ "$ours_rows" = "$ref_rows" ] || note "warning: hosts --json gave $ours_rows rows, sqlite3 $ref_rows"

  # The static inventory holds what korvane's gives: the same hosts, groups
  # and variables, in the YAML inventory's shape (JSON is YAML).
  note "ansible --list on $(thousands "$ansible_hosts") hosts ..."
  k "$work/tools-ansible.db" ansible --list | jq '{all: {hosts: ._meta.hostvars,
      children: (del(._meta, .all) | map_values({hosts: (.hosts | map({key: ., value: null}) | from_entries),
                                                 vars: (.vars // {})}))}}' \
    >"$work/static-inventory.yml"
  mkdir -p "$work/ansible-home"
  HOME="$work/ansible-home" ANSIBLE_LOCAL_TEMP="$work/ansible-home/tmp" \
    KORVANE_DB="$work/tools-ansible.db" t_runs="$runs" t_warmup=1 timed ansible -N \
    "$korvane ansible --list" "ansible-inventory -i $work/static-inventory.yml --list"
  local ours goal_verdict
  ours=$(median ansible 0)
  goal_verdict=$(awk -v s="$ours" 'BEGIN { print (s <= 0.050) ? "met" : "MISSED" }')
  figure_time "Tools" "ansible --list, $(thousands "$ansible_hosts") hosts, 2 groups and 3 variables each, ≤50 ms $goal_verdict (ansible-inventory)" ansible "-"
  local listed
  listed=$(HOME="$work/ansible-home" ANSIBLE_LOCAL_TEMP="$work/ansible-home/tmp" \
    ansible-inventory -i "$work/static-inventory.yml" --list 2>/dev/null | jq '._meta.hostvars | length')
  [ "$listed" = "$(k "$work/tools-ansible.db" ansible --list | jq '._meta.hostvars | length')" ] ||
    note "warning: the static inventory lists $listed hosts, korvane's another number"
  bench_einlesen
}

# A YAML inventory of N hosts, each in two groups (team_<i%5>, site_<i%4>)
# with three variables of its own, and a variable per team.
fleet_inventory() {
  awk -v n="$1" 'BEGIN {
    print "all:"; print "  children:"
    for (t = 0; t < 5; t++) {
      print "    team_" t ":"; print "      vars:"; print "        team_mail: team" t "@example.org"
      print "      hosts:"
      for (i = t; i < n; i += 5)
        printf "        host-%05d:\n          ansible_host: 10.%d.%d.%d\n          ansible_user: u%d\n          ansible_port: %d\n",
          i, int(i / 65536) % 256, int(i / 256) % 256, i % 256, i % 7, 22 + i % 3
    }
    for (s = 0; s < 4; s++) {
      print "    site_" s ":"; print "      hosts:"
      for (i = s; i < n; i += 4) printf "        host-%05d:\n", i
    }
  }'
}

# host einlesen --ansible of that inventory into a new store, korvane's own
# part (the JSON of ansible-inventory on standard input) beside the time
# ansible-inventory itself takes to write it; then ansible --list of the
# store with its variables and groups.
bench_einlesen() {
  fleet_inventory "$ansible_hosts" >"$work/fleet.yml"
  HOME="$work/ansible-home" ANSIBLE_LOCAL_TEMP="$work/ansible-home/tmp" \
    ansible-inventory -i "$work/fleet.yml" --list --export >"$work/fleet.json"
  note "host einlesen --ansible of $(thousands "$ansible_hosts") hosts ..."
  HOME="$work/ansible-home" ANSIBLE_LOCAL_TEMP="$work/ansible-home/tmp" \
    KORVANE_DB="$work/einlesen.db" t_runs="$runs" t_warmup=1 timed einlesen \
    --prepare "rm -f $work/einlesen.db $work/einlesen.db-wal $work/einlesen.db-shm; KORVANE_DB=$work/einlesen.db $korvane init >/dev/null" \
    "$korvane host einlesen --ansible - --arch amd64 --os Debian <$work/fleet.json" \
    "ansible-inventory -i $work/fleet.yml --list --export >/dev/null"
  local ours verdict
  ours=$(median einlesen 0)
  verdict=$(awk -v s="$ours" 'BEGIN { print (s <= 0.500) ? "met" : "MISSED" }')
  figure_time "Tools" "host einlesen --ansible -, $(thousands "$ansible_hosts") hosts, 2 groups, 3 vars, ≤500 ms $verdict (ansible-inventory alone)" einlesen "-"
  # The prepare of the last run emptied the store again.
  rm -f "$work/einlesen.db" "$work/einlesen.db-wal" "$work/einlesen.db-shm"
  k "$work/einlesen.db" host einlesen --ansible - --arch amd64 --os Debian <"$work/fleet.json" >/dev/null
  local taken
  taken=$(k "$work/einlesen.db" hosts --json | jq length)
  [ "$taken" = "$ansible_hosts" ] || note "warning: host einlesen took $taken hosts of $ansible_hosts"

  note "ansible --list on $(thousands "$ansible_hosts") hosts with variables and groups ..."
  HOME="$work/ansible-home" ANSIBLE_LOCAL_TEMP="$work/ansible-home/tmp" \
    KORVANE_DB="$work/einlesen.db" t_runs="$runs" t_warmup=1 timed ansible-vars -N \
    "$korvane ansible --list" "ansible-inventory -i $work/fleet.yml --list"
  ours=$(median ansible-vars 0)
  verdict=$(awk -v s="$ours" 'BEGIN { print (s <= 0.050) ? "met" : "MISSED" }')
  figure_time "Tools" "ansible --list, $(thousands "$ansible_hosts") hosts with variables and groups, ≤50 ms $verdict (ansible-inventory)" ansible-vars "-"
}
