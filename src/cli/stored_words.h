// Words from the command line that become stored values: they must be UTF-8
// throughout, as every dump carries text, so that what is stored is what
// every peer receives. A word that is only looked up is not checked here; it
// finds nothing and says so.
#pragma once
#include <cstddef>
#include <string_view>

#include "base/status.h"
#include "cli/words.h"

namespace korvane::cli {

// The error for a value that is not UTF-8 throughout, its bytes shown as %q
// shows them: "wert \"a\xff\" ist kein gueltiges UTF-8"; success otherwise.
Status CheckStoredText(std::string_view text);

// CheckStoredText for the words at positions first to last (0-based, last
// included) that are there; the first refused one's error.
Status CheckStoredWords(Words words, size_t first, size_t last);

}  // namespace korvane::cli
