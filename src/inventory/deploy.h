// Actions: what a line item of an operation did ("apt upgrade",
// "ansible-playbook site.yml"), each with an optional description, named by
// its text; no two live actions share a text that a command made.
#pragma once
#include "base/status.h"
#include "cli/command.h"
#include "inventory/change.h"

namespace korvane::inventory {

// The fields "deploy set" may change.
inline constexpr Field kDeployFields[] = {{"aktion", true}, {"beschreibung", false}};

// The handlers of "deploy" (inventory/inventory.cpp routes them); c.args
// are the words after the subcommand word, at least the row's min_args of
// them.

// c.args: <aktion> [beschreibung]. An empty action, or one a live action
// has: refused.
Status AddDeploy(cli::Context& c);
// Live actions by text; c.args: listing words (cli/listing_words.h).
Status ListDeploy(cli::Context& c);
// c.args: <aktion>. Marks it deleted; one transaction.
Status RemoveDeploy(cli::Context& c);
// c.args: <aktion> <feld> <wert>; one transaction.
Status ChangeDeploy(cli::Context& c);

}  // namespace korvane::inventory
