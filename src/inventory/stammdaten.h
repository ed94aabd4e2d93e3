// Master data: manufacturers, suppliers and sellers, each kind in a table of
// its own with a name and an optional comment. Names need not be unique: a
// name stands for its live row created first, then the one with the
// smallest id.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "inventory/change.h"
#include "inventory/inventory.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// The fields "set" of every master-data kind may change.
inline constexpr Field kStammdatenFields[] = {{"name", true}, {"kommentar", false}};

// words: <name> [kommentar]
Status AddStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out);
// Live entries of one kind by name; words: listing words
// (base/listing_words.h).
Status ListStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out);
// words: <name>. Marks the entry deleted; one transaction.
Status RemoveStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out);
// words: <name> <feld> <wert>; one transaction.
Status ChangeStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out);

}  // namespace korvane::inventory
