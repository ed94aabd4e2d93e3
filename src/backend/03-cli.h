// The listings: live rows printed through the column writer, a header line
// of upper-case titles, "-" for absent values and a "keine" line when empty.
// A listing that fails before its final flush writes none of its held lines.
#pragma once
#include <string_view>

#include "backend/04-write.h"
#include "io.h"
#include "sqlite_db.h"
#include "status.h"

namespace korvane {

// Live hosts by name.
Status ListHosts(Db& db, OutStream& out);
// Live secret references by host name, service and name.
Status ListSecrets(Db& db, OutStream& out);
// Live entries of one master-data kind by name.
Status ListStammdaten(Db& db, StammdatenArt kind, OutStream& out);

// The newest live operations, at most limit of them.
Status ListVorgaenge(Db& db, OutStream& out, int limit);
// The live operation with the smallest id that begins with prefix, and its
// live line items.
Status ShowVorgang(Db& db, OutStream& out, std::string_view prefix);

}  // namespace korvane
