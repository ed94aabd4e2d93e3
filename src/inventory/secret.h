// Secret references: where a secret lies, never its value. Adding one bound
// to a live host by name (or to none), listing the live ones, and retiring,
// rotating and changing one. A reference is named by its host word (empty
// for none), its service and its name; a reference left live on a retired
// host (by a merge) is named by that host's name when no live host of the
// name holds one.
#pragma once
#include "base/status.h"
#include "cli/command.h"
#include "inventory/change.h"

namespace korvane::inventory {

// The fields "secret set" may change.
inline constexpr Field kSecretFields[] = {
    {"speicher", true}, {"zweck", false}, {"kommentar", false}};

// The handlers of "secret" (inventory/inventory.cpp routes them); c.args are
// the words after the subcommand word, at least the row's min_args of them.

// c.args: <host> <dienst> <name> <speicher> [zweck]; an empty host word
// means no host.
Status AddSecret(cli::Context& c);
// Live secret references by host name, service and name; c.args: listing
// words (cli/listing_words.h).
Status ListSecrets(cli::Context& c);
// c.args: <host> <dienst> <name>. Marks the live reference deleted.
Status RemoveSecret(cli::Context& c);
// c.args: <host> <dienst> <name> [zeit]. Sets rotiert_am to zeit (a store
// time "YYYY-MM-DD HH:MM:SS") or, when it is missing or empty, to now.
Status RotateSecret(cli::Context& c);
// c.args: <host> <dienst> <name> <feld> <wert>.
Status ChangeSecret(cli::Context& c);

}  // namespace korvane::inventory
