// Bringing a fleet (inventory/fleet.h) into the store: every record
// checked first, then all of it written in one transaction, or nothing.
// A host whose name is live is updated in the fields, variables and
// memberships the source gives a value for; other names are added, with
// defaults.arch and defaults.os where the source gives none; a host whose
// source gives no role gets the first group of defaults.rolle_aus it is
// in; nothing is retired and no membership ended. Group variables are set
// likewise.
//
// Refused, each reported on err as `<where>: host "<name>": <why>` before
// the error `einlesen: <n> Eintraege abgelehnt, nichts uebernommen`: a
// problem the source found, an empty name or one with blanks or control
// characters, a name twice, a new host without architecture or operating
// system, an architecture that is not one of kValidArch, a group or
// variable name Ansible does not take. An address that is no address gets
// a warning (inventory/address_check.h) and is taken.
//
// Then out gets, with defaults.probelauf, one line per host that would be
// added (`+ <name>: <feld> "<wert>", gruppe +<g>, <schluessel> "<wert>"`)
// or changed (`~ <name>: <feld> "<alt>" -> "<neu>", ...`) and one per
// group whose variables would change (`~ gruppe <g>: ...`), and nothing is
// written; in both cases the summary line
// `einlesen: +<n> neu, ~<m> geaendert, =<k> unveraendert`.
// Runs on the caller's thread with its handle.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "inventory/fleet.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

Status ImportFleet(store::Db& db, Fleet fleet, const FleetDefaults& defaults, OutStream& out,
                   OutStream& err);

}  // namespace korvane::inventory
