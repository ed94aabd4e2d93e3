// Changing a booked operation: its status, the status of one line item, or
// retiring it with its line items. The operation is named by a beginning of
// its id (ASCII letter case ignored, as "vorgang show" takes it) that must
// match exactly one live operation. Each change is one write transaction
// and gives every changed row a change time later than its previous one;
// the success gate holds before and after.
#pragma once
#include "base/status.h"
#include "cli/command.h"

namespace korvane::journal {

// c.args: <id> <status>; an empty id: the row's usage message.
Status ChangeVorgangStatus(cli::Context& c);
// c.args: <id> <nr> <status>; nr is the line item's reihenfolge.
Status ChangePositionStatus(cli::Context& c);
// c.args: <id>
Status RemoveVorgang(cli::Context& c);

}  // namespace korvane::journal
