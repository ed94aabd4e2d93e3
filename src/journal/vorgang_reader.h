// Reading an operation's JSON document into a VorgangInput. Keys match
// exactly, else ignoring letter case; unknown keys are skipped whole; null
// changes nothing; text that is not UTF-8 becomes U+FFFD per bad byte, and
// each \u escape of a surrogate without its partner one U+FFFD.
// A pure function.
#pragma once
#include <string_view>

#include "base/status.h"
#include "journal/vorgang_input.h"

namespace korvane::journal {

// Decodes one JSON document (the whole text). The error is the reader's
// description of the first syntax fault, else of the first value of a wrong
// type.
Result<VorgangInput> ParseVorgangInput(std::string_view text);

}  // namespace korvane::journal
