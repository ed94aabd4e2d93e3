// The one id-prefix lookup of the journal, and its two messages.
#include "journal/vorgang_prefix.h"

#include "base/quote.h"
#include "store/vorgang_queries.h"

namespace korvane::journal {

namespace {

Failure NoMatch(std::string_view prefix) {
  return Fail("kein Vorgang mit id-Praefix " + Quote(prefix));
}

}  // namespace

Result<PrefixMatch> MatchVorgangPrefix(store::Db& db, std::string_view prefix) {
  auto stmt = db.Prepare(store::kVorgangMatches, {std::string(prefix) + "%"});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  PrefixMatch match;
  if (*row) {
    match.count = stmt->ColumnInt64(0);
    match.first_id = stmt->ColumnText(1);
  }
  return match;
}

Result<std::string> FirstVorgang(store::Db& db, std::string_view prefix) {
  auto match = MatchVorgangPrefix(db, prefix);
  if (!match) return Fail(match.error());
  if (match->count == 0) return NoMatch(prefix);
  return std::move(match->first_id);
}

Result<std::string> OnlyVorgang(store::Db& db, std::string_view prefix) {
  auto match = MatchVorgangPrefix(db, prefix);
  if (!match) return Fail(match.error());
  if (match->count == 0) return NoMatch(prefix);
  if (match->count > 1) {
    std::string message = "Vorgang ";
    message += Quote(prefix);
    message += " mehrdeutig: ";
    message += std::to_string(match->count);
    message += " Treffer";
    return Fail(std::move(message));
  }
  return std::move(match->first_id);
}

}  // namespace korvane::journal
