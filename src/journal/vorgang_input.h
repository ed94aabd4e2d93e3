// The operation input: the records a booking reads from JSON, the fixed
// value sets, and Validate, which fills the defaults and enforces the rules.
// Plain values and pure functions.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace korvane::journal {

// One line item as the user supplies it.
struct PositionInput {
  std::string art;      // "art": required, one of kValidArt
  std::string inhalt;   // "inhalt": required, free text
  std::string status;   // "status": default "offen", one of kValidPosStatus
  std::string hash;     // "hash": optional, never tested
  std::string artikel;  // "artikel": a live article ("<dienst> <version>" or id prefix), or empty
  std::string aktion;   // "aktion": the text of a live action, or empty
};

// One operation as the user supplies it.
struct VorgangInput {
  std::string typ;                        // "typ": required, one of kValidTyp
  std::string dienst;                     // "dienst": required
  std::string admin;                      // "admin": required
  std::string host;                       // "host": name of a live host, or empty
  std::string verkaeufer;                 // "verkaeufer": name of a live seller, or empty
  std::string status;                     // "status": default "laufend", one of kValidStatus
  std::vector<PositionInput> positionen;  // "positionen", in the order given
  // "von_artikel", "nach_artikel": the article before and after, each
  // "<dienst> <version>" or the beginning of a live article's id; empty: none.
  std::string von_artikel;
  std::string nach_artikel;
};

// The allowed values; membership is exact byte equality.
inline constexpr std::array<std::string_view, 4> kValidTyp = {"install", "update", "reconfig",
                                                              "rechnung"};
inline constexpr std::array<std::string_view, 3> kValidStatus = {"laufend", "erfolg", "fehler"};
inline constexpr std::array<std::string_view, 2> kValidArt = {"material", "dienstleistung"};
inline constexpr std::array<std::string_view, 2> kValidPosStatus = {"offen", "ok"};

// The success gate's message: an operation may carry the status "erfolg"
// only while at least one of its line items is "ok".
inline constexpr std::string_view kErfolgGate =
    "Tor vor Erfolg: status 'erfolg' braucht mindestens eine Position mit status 'ok'";

// "ungueltiger status %q (laufend|erfolg|fehler)" for a status not in kValidStatus.
Status CheckVorgangStatus(std::string_view status);
// "position <n>: status %q ungueltig (offen|ok)" for a status not in kValidPosStatus.
Status CheckPositionStatus(size_t n, std::string_view status);

// Writes the default statuses into input and checks every rule, line items
// before the success gate; the first broken rule's message is returned.
Status Validate(VorgangInput& input);

}  // namespace korvane::journal
