// Master data: manufacturers, suppliers and sellers, each kind in a table of
// its own with a name and an optional comment.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "inventory/inventory.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// words: <name> [kommentar]
Status AddStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out);
// Live entries of one kind by name.
Status ListStammdaten(store::Db& db, StammdatenKind kind, OutStream& out);

}  // namespace korvane::inventory
