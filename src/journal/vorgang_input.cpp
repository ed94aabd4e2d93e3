// Validate: defaults and rules in a fixed order, the success gate last.
#include "journal/vorgang_input.h"

#include "base/quote.h"
#include "base/value_set.h"

namespace korvane::journal {

namespace {

// n counts from 1: Validate passes i + 1, and ChangePositionStatus passes the number the user
// typed.
std::string PositionError(size_t n, std::string_view rest) {
  return "position " + std::to_string(n) + ": " + std::string(rest);
}

// Tests art, then inhalt, then status, and stops at the first fault. The default is written into
// the caller's item before the status check, because an empty status is no member of
// kValidPosStatus.
Status ValidatePosition(PositionInput& position, size_t n) {
  if (!IsMember(kValidArt, position.art))
    return Status::Error(
        PositionError(n, "art " + Quote(position.art) + " ungueltig (" + Choices(kValidArt) + ")"));
  if (position.inhalt.empty()) return Status::Error(PositionError(n, "inhalt fehlt"));
  if (position.status.empty()) position.status = "offen";
  return CheckPositionStatus(n, position.status);
}

}  // namespace

Status CheckVorgangStatus(std::string_view status) {
  if (IsMember(kValidStatus, status)) return Status();
  return Status::Error("ungueltiger status " + Quote(status) + " (" + Choices(kValidStatus) + ")");
}

// An empty status fails here, so a caller that wants the default must fill it in first.
Status CheckPositionStatus(size_t n, std::string_view status) {
  if (IsMember(kValidPosStatus, status)) return Status();
  return Status::Error(PositionError(
      n, "status " + Quote(status) + " ungueltig (" + Choices(kValidPosStatus) + ")"));
}

// Changes input even when it fails: if the third item is faulty, the operation's status and the
// first two items already hold their defaults.
Status Validate(VorgangInput& input) {
  if (input.typ.empty() || input.dienst.empty() || input.admin.empty())
    return Status::Error("typ, dienst und admin sind Pflicht");
  if (!IsMember(kValidTyp, input.typ))
    return Status::Error("ungueltiger typ " + Quote(input.typ) + " (" + Choices(kValidTyp) + ")");
  if (input.status.empty()) input.status = "laufend";
  Status st = CheckVorgangStatus(input.status);
  if (!st.ok()) return st;
  size_t done = 0;
  for (size_t i = 0; i < input.positionen.size(); ++i) {
    PositionInput& position = input.positionen[i];
    st = ValidatePosition(position, i + 1);
    if (!st.ok()) return st;
    // Counted after ValidatePosition, so an item without a status counts as "offen" and does not
    // open the gate.
    if (position.status == "ok") ++done;
  }
  // Checked only after every line item passed, so a faulty item wins.
  if (input.status == "erfolg" && done == 0) return Status::Error(std::string(kErfolgGate));
  return Status();
}

}  // namespace korvane::journal
