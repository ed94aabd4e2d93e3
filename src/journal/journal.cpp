// The subcommands of "vorgang", routed by their exact word.
#include "journal/journal.h"

#include <string>

#include "journal/booking.h"
#include "journal/listing.h"
#include "journal/vorgang_change.h"

namespace korvane::journal {

namespace {
constexpr int kListLimit = 15;
}  // namespace

Status CmdVorgang(store::Db& db, Words words, InStream& in, OutStream& out) {
  if (words.empty()) return Status::Error("usage: vorgang <add (JSON von stdin) | list | show <id>>");
  const std::string& sub = words[0];
  if (sub == "add") return AddVorgang(db, in, out);
  if (sub == "list") return ListVorgaenge(db, out, kListLimit);
  if (sub == "show") {
    if (words.size() < 2) return Status::Error("usage: vorgang show <id>");
    return ShowVorgang(db, out, words[1]);
  }
  if (sub == "status") return ChangeVorgangStatus(db, words.subspan(1), out);
  if (sub == "position") return ChangePositionStatus(db, words.subspan(1), out);
  if (sub == "rm") return RemoveVorgang(db, words.subspan(1), out);
  return Status::Error("unbekannt: vorgang " + sub);
}

}  // namespace korvane::journal
