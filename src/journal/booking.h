// Booking an operation: its JSON document read, checked and completed, the
// names it holds (host, seller, articles, actions) resolved among live rows,
// then the operation and all its line items written in one transaction.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/io.h"
#include "base/status.h"
#include "journal/vorgang_input.h"
#include "store/sqlite_db.h"

namespace korvane::journal {

// Books the operation read from in and prints its confirmation line.
// Nothing is stored when any part fails. Once the document is read, each
// key that names no field gets a warning line on err, booked or not:
// "warnung: [position <n>: ]unbekannter Schluessel %q ignoriert", followed
// by " (meinten Sie %q?)" when a field is near it (NearKey).
Status AddVorgang(store::Db& db, InStream& in, OutStream& out, OutStream& err);

// The ids that the names of a checked input stand for (nullopt: none named).
struct VorgangRefs {
  std::optional<std::string> host_id, verkaeufer_id, von_artikel_id, nach_artikel_id;
  struct Position {
    std::optional<std::string> artikel_id, aktion_id;
  };
  std::vector<Position> positionen;  // one per line item, in order
};

// Resolves the names of input in this order: host, seller, the articles
// before and after, then each line item's article and action. The first
// that names no live row fails with its lookup's message ("host %q nicht
// gefunden", "verkaeufer ...", "artikel ...", "deploy ..."), a line item's
// behind "position <n>: ".
Result<VorgangRefs> ResolveVorgangNames(store::Db& db, const VorgangInput& input);

// Writes the operation (a new id) and its line items numbered from 1.
// REQUIRES: input passed Validate, refs are its names' ids, and the caller
// holds a transaction that a failure rolls back. Returns the new id.
Result<std::string> InsertVorgang(store::Db& db, const VorgangInput& input,
                                  const VorgangRefs& refs);

}  // namespace korvane::journal
