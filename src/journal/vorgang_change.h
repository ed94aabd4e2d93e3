// Changing a booked operation: its status, the status of one line item, or
// retiring it with its line items. The operation is named by a beginning of
// its id (ASCII letter case ignored, as "vorgang show" takes it) that must
// match exactly one live operation. Each change is one write transaction
// and gives every changed row a change time later than its previous one;
// the success gate holds before and after.
#pragma once
#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "store/sqlite_db.h"

namespace korvane::journal {

// words: <id> <status>
Status ChangeVorgangStatus(store::Db& db, Words words, OutStream& out);
// words: <id> <nr> <status>; nr is the line item's reihenfolge.
Status ChangePositionStatus(store::Db& db, Words words, OutStream& out);
// words: <id>
Status RemoveVorgang(store::Db& db, Words words, OutStream& out);

}  // namespace korvane::journal
