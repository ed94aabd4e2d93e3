// The one id-prefix lookup of the journal, and its messages.
#include "journal/vorgang_prefix.h"

#include "base/quote.h"
#include "store/vorgang_queries.h"

namespace korvane::journal {

namespace {

Failure NoMatch(std::string_view prefix) {
  return Fail("kein Vorgang mit id-Praefix " + Quote(prefix));
}

// The LIKE pattern of kVorgangMatchesEscaped for ids that begin with prefix.
std::string LiteralPattern(std::string_view prefix) {
  // The prefix a_1% becomes a\_1\%% here: both wildcards are escaped, and the last percent sign is
  // the open end. The backslash needs escaping too, or it would take away the meaning of the
  // character behind it.
  std::string pattern;
  pattern.reserve(prefix.size() + 1);
  for (char c : prefix) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

}  // namespace

Result<PrefixMatch> MatchVorgangPrefix(store::Db& db, std::string_view prefix, bool literal) {
  // Pattern and query belong together: the backslashes of LiteralPattern count as escapes only in
  // kVorgangMatchesEscaped.
  auto stmt = literal ? db.Prepare(store::kVorgangMatchesEscaped, {LiteralPattern(prefix)})
                      : db.Prepare(store::kVorgangMatches, {std::string(prefix) + "%"});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  PrefixMatch match;
  // Without a row, match keeps its count of 0, which the callers turn into their own message.
  if (*row) {
    match.count = stmt->ColumnInt64(0);
    match.first_id = stmt->ColumnText(1);
  }
  return match;
}

// Several matches are no error here, unlike in OnlyVorgang.
Result<std::string> FirstVorgang(store::Db& db, std::string_view prefix) {
  auto match = MatchVorgangPrefix(db, prefix, false);
  if (!match) return Fail(match.error());
  if (match->count == 0) return NoMatch(prefix);
  return std::move(match->first_id);
}

Result<std::string> OnlyVorgang(store::Db& db, std::string_view prefix) {
  // Every id begins with the empty text: it would name every operation.
  if (prefix.empty()) return Fail("id-Praefix darf nicht leer sein");
  auto match = MatchVorgangPrefix(db, prefix, true);
  if (!match) return Fail(match.error());
  if (match->count == 0) return NoMatch(prefix);
  // With the ids 3fa1 and 3fb2, the prefix 3f gives 2 matches and is refused, while 3fa names one
  // operation.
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
