// Stored items: where a copy of an article is kept (an installer, an image,
// a licence file), with the SHA-256 and size of its bytes, so that a file
// found later can be told to be that article or none. The bytes themselves
// stay out of the store unless asked for (--daten); then they stay in this
// store only, since replication never carries them.
#pragma once
#include <string_view>

#include "base/status.h"
#include "cli/command.h"

namespace korvane::inventory {

// The words lager add takes anywhere: keep the bytes, and a hash and size
// given in place of a file.
inline constexpr std::string_view kLagerDatenWord = "--daten";
inline constexpr std::string_view kLagerHashWord = "--hash";
inline constexpr std::string_view kLagerGroesseWord = "--groesse";
inline constexpr std::string_view kLagerAddWords[] = {kLagerDatenWord, kLagerHashWord,
                                                      kLagerGroesseWord};

// The exit status of "lager pruefen" for a file that no live item records.
inline constexpr int kUnbekannteDatei = 3;

// The handlers of "lager" (inventory/inventory.cpp routes them); c.args are
// the words after the subcommand word, at least the row's min_args of them.

// c.args: <dienst> <version> <speicher_art> <datei> [verweis], or
// --hash <hex> [--groesse <n>] in place of <datei>; --daten anywhere keeps
// the file's bytes. The article must be live; the hash is stored in lower
// case.
Status AddLager(cli::Context& c);
// Live items by service, version and time of recording; c.args: listing
// words (cli/listing_words.h).
Status ListLager(cli::Context& c);
// c.args: <id>, the beginning of one live item's id. Marks it deleted.
Status RemoveLager(cli::Context& c);
// c.args: <datei>. One line for each live item with the file's hash; none:
// one line saying so and the exit status kUnbekannteDatei.
Status CheckLagerFile(cli::Context& c);

}  // namespace korvane::inventory
