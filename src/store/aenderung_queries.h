// The SQL that reads what changed across every replicated table: each row
// whose change time is at or after a moment, retired ones included, with its
// table, a readable name and the kind of change. The one reader of all
// tables at once; constant text.
#pragma once
#include <string_view>

namespace korvane::store {

// Every row with geaendert_am >= ?1, newest first (then by table, name and
// id): zeit (geaendert_am), tabelle, art ("stillgelegt" when retired, "neu"
// when created at or after ?1, else "geaendert"), name and id. The name is
// the one a user knows the row by: a host's or master-data entry's name,
// "<dienst>/<name>" of a secret reference, an operation's short id with
// "<typ>/<dienst>", an item's operation short id with " #<nr>", an action,
// "<dienst> <version>" of an article, and a stored item's reference (else
// the start of its hash). An item has no creation time of its own: it is
// new with its operation.
inline constexpr std::string_view kAenderungen =
    "SELECT zeit, tabelle, art, name, id FROM (\n"
    "\tSELECT geaendert_am AS zeit, 'hersteller' AS tabelle, CASE WHEN geloescht_am IS NOT NULL"
    " THEN 'stillgelegt' WHEN erstellt_am >= ?1 THEN 'neu' ELSE 'geaendert' END AS art,"
    " name, id FROM hersteller WHERE geaendert_am >= ?1\n"
    "\tUNION ALL SELECT geaendert_am, 'lieferant', CASE WHEN geloescht_am IS NOT NULL"
    " THEN 'stillgelegt' WHEN erstellt_am >= ?1 THEN 'neu' ELSE 'geaendert' END,"
    " name, id FROM lieferant WHERE geaendert_am >= ?1\n"
    "\tUNION ALL SELECT geaendert_am, 'verkaeufer', CASE WHEN geloescht_am IS NOT NULL"
    " THEN 'stillgelegt' WHEN erstellt_am >= ?1 THEN 'neu' ELSE 'geaendert' END,"
    " name, id FROM verkaeufer WHERE geaendert_am >= ?1\n"
    "\tUNION ALL SELECT geaendert_am, 'host', CASE WHEN geloescht_am IS NOT NULL"
    " THEN 'stillgelegt' WHEN erstellt_am >= ?1 THEN 'neu' ELSE 'geaendert' END,"
    " name, id FROM host WHERE geaendert_am >= ?1\n"
    "\tUNION ALL SELECT geaendert_am, 'deploy', CASE WHEN geloescht_am IS NOT NULL"
    " THEN 'stillgelegt' WHEN erstellt_am >= ?1 THEN 'neu' ELSE 'geaendert' END,"
    " aktion, id FROM deploy WHERE geaendert_am >= ?1\n"
    "\tUNION ALL SELECT geaendert_am, 'artikel', CASE WHEN geloescht_am IS NOT NULL"
    " THEN 'stillgelegt' WHEN erstellt_am >= ?1 THEN 'neu' ELSE 'geaendert' END,"
    " dienst || ' ' || version, id FROM artikel WHERE geaendert_am >= ?1\n"
    "\tUNION ALL SELECT geaendert_am, 'lager', CASE WHEN geloescht_am IS NOT NULL"
    " THEN 'stillgelegt' WHEN erfasst_am >= ?1 THEN 'neu' ELSE 'geaendert' END,"
    " COALESCE(verweis, substr(hash, 1, 12)), id FROM lager WHERE geaendert_am >= ?1\n"
    "\tUNION ALL SELECT v.geaendert_am, 'vorgang', CASE WHEN v.geloescht_am IS NOT NULL"
    " THEN 'stillgelegt' WHEN v.erstellt_am >= ?1 THEN 'neu' ELSE 'geaendert' END,"
    " substr(v.id, 1, 12) || ' ' || v.typ || '/' || v.dienst, v.id FROM vorgang v"
    " WHERE v.geaendert_am >= ?1\n"
    "\tUNION ALL SELECT p.geaendert_am, 'vorgang_position', CASE WHEN p.geloescht_am IS NOT NULL"
    " THEN 'stillgelegt' WHEN v.erstellt_am >= ?1 THEN 'neu' ELSE 'geaendert' END,"
    " substr(p.vorgang_id, 1, 12) || ' #' || p.reihenfolge, p.id FROM vorgang_position p"
    " LEFT JOIN vorgang v ON v.id = p.vorgang_id WHERE p.geaendert_am >= ?1\n"
    "\tUNION ALL SELECT geaendert_am, 'secret_ref', CASE WHEN geloescht_am IS NOT NULL"
    " THEN 'stillgelegt' WHEN erstellt_am >= ?1 THEN 'neu' ELSE 'geaendert' END,"
    " dienst || '/' || name, id FROM secret_ref WHERE geaendert_am >= ?1\n"
    ") ORDER BY zeit DESC, tabelle, name, id";

}  // namespace korvane::store
