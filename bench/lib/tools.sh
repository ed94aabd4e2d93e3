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
}
