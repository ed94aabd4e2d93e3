// The operation input: the records a booking reads from JSON, the fixed
// value sets, and validate, which fills the defaults and enforces the rules.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace korvane {

// One line item as the user supplies it.
struct PositionEingabe {
  std::string Art;     // "art": required, one of validArt
  std::string Inhalt;  // "inhalt": required, free text
  std::string Status;  // "status": default "offen", one of validPosStatus
  std::string Hash;    // "hash": optional, never tested
};

// One operation as the user supplies it.
struct VorgangEingabe {
  std::string Typ;         // "typ": required, one of validTyp
  std::string Dienst;      // "dienst": required
  std::string Admin;       // "admin": required
  std::string Host;        // "host": name of a live host, or empty
  std::string Verkaeufer;  // "verkaeufer": name of a live seller, or empty
  std::string Status;      // "status": default "laufend", one of validStatus
  std::vector<PositionEingabe> Positionen;  // "positionen", in the order given
};

// The allowed values; membership is exact byte equality.
inline constexpr std::array<std::string_view, 4> validTyp = {"install", "update", "reconfig",
                                                             "rechnung"};
inline constexpr std::array<std::string_view, 3> validStatus = {"laufend", "erfolg", "fehler"};
inline constexpr std::array<std::string_view, 2> validArt = {"material", "dienstleistung"};
inline constexpr std::array<std::string_view, 2> validPosStatus = {"offen", "ok"};

// Writes the default statuses into eingabe and checks every rule, line items
// before the success gate; the first broken rule's message is returned.
Status validate(VorgangEingabe& eingabe);

// Decodes one JSON document (the whole text) into a record. Keys match
// exactly, else ignoring letter case; unknown keys are skipped; null changes
// nothing. The error is the reader's description of the first syntax fault,
// else of the first value of a wrong type.
Result<VorgangEingabe> ParseVorgangEingabe(std::string_view text);

}  // namespace korvane
