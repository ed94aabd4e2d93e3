// The SQL that reads the tables of host variables, memberships and group
// variables (store/host_variables.h): one host's variables and groups, the
// groups with their member counts, a group's variables, everything the
// Ansible inventory needs, the hosts of a group or variable the listing
// filters by, and what an import may leave live on a retired host. Every
// query needs the three tables; callers first ask HostVariableTablesExist.
// Constant texts.
#pragma once
#include <string_view>

namespace korvane::store {

// The live variables of the host ?1: key and value, by key.
inline constexpr std::string_view kVariablesOfHost =
    "SELECT schluessel, wert FROM host_variable WHERE host_id = ?1 AND geloescht_am IS NULL"
    " ORDER BY schluessel";

// The live memberships of the host ?1: the group, by name.
inline constexpr std::string_view kGroupsOfHost =
    "SELECT gruppe FROM host_gruppe WHERE host_id = ?1 AND geloescht_am IS NULL ORDER BY gruppe";

// Every group that has a live member or a live variable: its name, its
// number of live member hosts and of live variables, by name.
inline constexpr std::string_view kGroupCounts =
    "SELECT g.gruppe,\n"
    "\t\t(SELECT count(*) FROM host_gruppe m JOIN host h ON h.id = m.host_id\n"
    "\t\t\tWHERE m.gruppe = g.gruppe AND m.geloescht_am IS NULL AND h.geloescht_am IS NULL)\n"
    "\t\t\tAS hosts,\n"
    "\t\t(SELECT count(*) FROM gruppe_variable v\n"
    "\t\t\tWHERE v.gruppe = g.gruppe AND v.geloescht_am IS NULL) AS variablen\n"
    "\tFROM (SELECT m.gruppe FROM host_gruppe m JOIN host h ON h.id = m.host_id\n"
    "\t\t\tWHERE m.geloescht_am IS NULL AND h.geloescht_am IS NULL\n"
    "\t\tUNION SELECT gruppe FROM gruppe_variable WHERE geloescht_am IS NULL) g\n"
    "\tORDER BY g.gruppe";

// No row, with the columns of kGroupCounts (the listing of a store that
// never held groups).
inline constexpr std::string_view kNoGroupCounts =
    "SELECT NULL AS gruppe, NULL AS hosts, NULL AS variablen WHERE 0";

// The live variables of the group ?1: key and value, by key.
inline constexpr std::string_view kVariablesOfGroup =
    "SELECT schluessel, wert FROM gruppe_variable WHERE gruppe = ?1 AND geloescht_am IS NULL"
    " ORDER BY schluessel";

// The live variables of every host (retired ones too: readers look up the
// hosts they show): host id, key and value, in stored order.
inline constexpr std::string_view kLiveHostVariables =
    "SELECT host_id, schluessel, wert FROM host_variable WHERE geloescht_am IS NULL";

// The live memberships of every host, as kLiveHostVariables: host id and
// group.
inline constexpr std::string_view kLiveMemberships =
    "SELECT host_id, gruppe FROM host_gruppe WHERE geloescht_am IS NULL";

// The live group variables: group, key and value, by group and key.
inline constexpr std::string_view kLiveGroupVariables =
    "SELECT gruppe, schluessel, wert FROM gruppe_variable WHERE geloescht_am IS NULL\n"
    "\tORDER BY gruppe, schluessel";

// The names of the live hosts with a live membership of the group ?1, by
// name (the hosts "vorgang buchen --gruppe" books for).
inline constexpr std::string_view kLiveHostsOfGroup =
    "SELECT h.name FROM host_gruppe m JOIN host h ON h.id = m.host_id\n"
    "\tWHERE m.gruppe = ?1 AND m.geloescht_am IS NULL AND h.geloescht_am IS NULL ORDER BY h.name";

// The distinct names of groups with a live membership or variable (the
// completion's words).
inline constexpr std::string_view kGroupNames =
    "SELECT gruppe FROM host_gruppe WHERE geloescht_am IS NULL"
    " UNION SELECT gruppe FROM gruppe_variable WHERE geloescht_am IS NULL ORDER BY 1";
// What the completion offers after `host var <host>` and `gruppe var
// <gruppe>` (?1): the keys of live variables of every host, or of every
// group, each followed by "=".
inline constexpr std::string_view kHostVariableWords =
    "SELECT DISTINCT schluessel || '=' FROM host_variable WHERE geloescht_am IS NULL"
    " AND ?1 IS NOT NULL ORDER BY 1";
inline constexpr std::string_view kGroupVariableWords =
    "SELECT DISTINCT schluessel || '=' FROM gruppe_variable WHERE geloescht_am IS NULL"
    " AND ?1 IS NOT NULL ORDER BY 1";

// What the completion offers after `host gruppe <host>` (?1): "+" before
// every known group, "-" before each of the live host's groups.
inline constexpr std::string_view kMembershipWords =
    "SELECT '+' || gruppe FROM host_gruppe WHERE geloescht_am IS NULL"
    " UNION SELECT '+' || gruppe FROM gruppe_variable WHERE geloescht_am IS NULL"
    " UNION SELECT '-' || m.gruppe FROM host_gruppe m JOIN host h ON h.id = m.host_id"
    " WHERE h.name = ?1 AND h.geloescht_am IS NULL AND m.geloescht_am IS NULL ORDER BY 1";

// The live variables and memberships whose host is retired (an import may
// bring them together): what ("variable" or "gruppe"), the key or group,
// the row's id, the host's name and id, by host name, what and key.
inline constexpr std::string_view kLeftOnRetiredHost =
    "SELECT 'variable', v.schluessel, v.id, h.name, h.id\n"
    "\tFROM host_variable v JOIN host h ON h.id = v.host_id\n"
    "\tWHERE v.geloescht_am IS NULL AND h.geloescht_am IS NOT NULL\n"
    "UNION ALL SELECT 'gruppe', m.gruppe, m.id, h.name, h.id\n"
    "\tFROM host_gruppe m JOIN host h ON h.id = m.host_id\n"
    "\tWHERE m.geloescht_am IS NULL AND h.geloescht_am IS NOT NULL\n"
    "\tORDER BY 4, 1, 2, 3";

}  // namespace korvane::store
