// Master data: manufacturers, suppliers and sellers, each kind in a table of
// its own with a name and an optional comment. Names need not be unique: a
// name stands for its live row created first, then the one with the
// smallest id.
#pragma once
#include "base/status.h"
#include "cli/command.h"
#include "inventory/change.h"
#include "inventory/inventory.h"

namespace korvane::inventory {

// The fields "set" of every master-data kind may change.
inline constexpr Field kStammdatenFields[] = {{"name", true}, {"kommentar", false}};

// The handlers of "hersteller", "lieferant" and "verkaeufer", one kind each
// (inventory/inventory.cpp routes them); c.args are the words after the
// subcommand word, at least the row's min_args of them.

// c.args: <name> [kommentar]
Status AddStammdaten(cli::Context& c, StammdatenKind kind);
// Live entries of one kind by name; c.args: listing words
// (cli/listing_words.h).
Status ListStammdaten(cli::Context& c, StammdatenKind kind);
// c.args: <name>. Marks the entry deleted; one transaction.
Status RemoveStammdaten(cli::Context& c, StammdatenKind kind);
// c.args: <name> <feld> <wert>; one transaction.
Status ChangeStammdaten(cli::Context& c, StammdatenKind kind);

}  // namespace korvane::inventory
