// The SQL of what is due: licences of articles that run out, secret
// references whose rotation falls due, operations left "laufend". Each
// query gives id, was (what it is about, as a person names it), datum (when
// it is or was due, text in the store's time form) and ueberfaellig (1 when
// that moment has passed, else 0; kLaufendeVorgaenge gives erstellt_am in
// their place), for the windows bound as ?1 (days ahead,
// and days an operation may stay open) and ?2 (days between rotations).
// Times compare as texts against SQLite's datetime('now'), in UTC. Then the
// integrity findings over the operations; that of secret references is the
// merge warnings' query (store/secret_queries.h). Constant texts.
#pragma once
#include <string_view>

namespace korvane::store {

// Live articles whose gueltig_bis (a calendar day) is at most ?1 days from
// today; overdue once that day is past.
inline constexpr std::string_view kFaelligeLizenzen =
    "SELECT id, dienst || ' ' || version AS was, gueltig_bis AS datum,\n"
    "\t\tgueltig_bis < date('now') AS ueberfaellig\n"
    "\tFROM artikel WHERE geloescht_am IS NULL AND gueltig_bis IS NOT NULL\n"
    "\t\tAND gueltig_bis <= date('now', printf('+%d days', ?1))";

// Live references (not on a retired host) whose last rotation, or their
// creation when never rotated, is ?2 days old within ?1 days from now;
// overdue once it is ?2 days old. was: "<host>/<dienst>/<name>", without a
// host "<dienst>/<name>".
inline constexpr std::string_view kFaelligeRotationen =
    "SELECT id, was, datum, datum < datetime('now') AS ueberfaellig FROM (\n"
    "\tSELECT s.id, COALESCE(h.name || '/', '') || s.dienst || '/' || s.name AS was,\n"
    "\t\tdatetime(COALESCE(s.rotiert_am, s.erstellt_am), printf('+%d days', ?2)) AS datum\n"
    "\tFROM secret_ref s LEFT JOIN host h ON h.id = s.host_id\n"
    "\tWHERE s.geloescht_am IS NULL AND h.geloescht_am IS NULL)\n"
    "\tWHERE datum <= datetime('now', printf('+%d days', ?1))";

// Live operations still "laufend" more than ?1 days after their creation,
// all of them overdue: id, was ("<typ> <dienst>", and " auf <host>" for one
// on a host) and erstellt_am, which the caller moves by the days to the
// date they fell due (in C++ for the store's own time form, else with
// kDaysLater): SQLite's datetime() for each of 30,000 open operations cost
// the command 4 of its 178 ms.
inline constexpr std::string_view kLaufendeVorgaenge =
    "SELECT v.id, v.typ || ' ' || v.dienst || COALESCE(' auf ' || h.name, '') AS was,\n"
    "\t\tv.erstellt_am\n"
    "\tFROM vorgang v LEFT JOIN host h ON h.id = v.host_id\n"
    "\tWHERE v.geloescht_am IS NULL AND v.status = 'laufend'\n"
    "\t\tAND v.erstellt_am < datetime('now', printf('-%d days', ?1))";

// The time ?1 moved by ?2 days, as the windows move the store's times.
inline constexpr std::string_view kDaysLater = "SELECT datetime(?1, printf('+%d days', ?2))";

// The operations kLaufendeVorgaenge reads, with every column it reads of
// them, in an index of their own by creation (store/side_indexes.h): the
// query then reads the old ones among the open operations, not every
// operation (150,000 operations, 30,000 of them open: the command took 199
// ms with it, 233 without). Its condition repeats the query's
// terms word for word, as SQLite uses a partial index only for a query
// whose terms imply its own.
inline constexpr std::string_view kLaufendIndex =
    "CREATE INDEX IF NOT EXISTS vorgang_laufend_idx\n"
    "\tON vorgang (erstellt_am, id, typ, dienst, host_id, status, geloescht_am)\n"
    "\tWHERE geloescht_am IS NULL AND status = 'laufend'";

// The integrity findings in one pass over each table, as a store of
// 150,000 operations and 450,000 items needs: the operations that are
// retired or live "erfolg" (id, retired 0/1), then the live items (their
// operation, number, and 1 for "ok"). The merge warnings ask the same
// questions of the rows an import wrote (store/vorgang_queries.h).
inline constexpr std::string_view kVorgangBefundKandidaten =
    "SELECT id, geloescht_am IS NOT NULL FROM vorgang\n"
    "\tWHERE geloescht_am IS NOT NULL OR status = 'erfolg'";
inline constexpr std::string_view kLivePositionStates =
    "SELECT vorgang_id, reihenfolge, status = 'ok' FROM vorgang_position WHERE geloescht_am IS "
    "NULL";

}  // namespace korvane::store
