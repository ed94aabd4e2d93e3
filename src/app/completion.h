// The names the shell completion offers from the store:
// `korvane __complete <was> [words]` prints the live values a command word
// may take, one per line, sorted:
//   host | hersteller | lieferant | verkaeufer   names of live rows
//   vorgang                                      short ids of live operations
//   dienst <host>                                services of the host's live
//                                                secret references ("" = none)
//   secret <host> <dienst>                       names of those references
// It reads the store file that the configuration names only if that file
// exists: it never creates one, applies no migrations and changes no row
// (closing may fold a write-ahead log that a crashed run left into the file,
// as closing any connection does).
// Values that hold a line feed are left out (a line could not carry them).
// Errors: none are printed; a missing store, an unknown <was> or a store
// that cannot be read give status 1, anything else status 0.
#pragma once
#include "app/config.h"
#include "base/io.h"
#include "base/words.h"

namespace korvane::app {

// The hidden command word the completion script calls.
inline constexpr std::string_view kCompleteWord = "__complete";

// REQUIRES: words are the words after kCompleteWord.
int PrintCompletionValues(const Config& config, Words words, OutStream& out);

}  // namespace korvane::app
