// Reading an operation's JSON document into a VorgangInput. Keys match
// exactly, else ignoring letter case; unknown keys are skipped whole; null
// changes nothing; text that is not UTF-8 becomes U+FFFD per bad byte, and
// each \u escape of a surrogate without its partner one U+FFFD.
// A pure function.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "journal/vorgang_input.h"

namespace korvane::journal {

// A key that named no field and was skipped.
struct UnknownKey {
  size_t position;              // 0 at the top level, else the line item's number (from 1)
  std::string key;              // as decoded
  std::string_view suggestion;  // the field it is nearest to (NearKey); empty for none
};

// Decodes one JSON document (the whole text). The error is the reader's
// description of the first syntax fault, else of the first value of a wrong
// type. unknown, when given, receives the skipped keys in document order;
// those of a "positionen" list that a later one replaced are left out, as
// their numbers would name other line items.
Result<VorgangInput> ParseVorgangInput(std::string_view text,
                                       std::vector<UnknownKey>* unknown = nullptr);

}  // namespace korvane::journal
