// The inventory and the master data as command words: "host", "hosts",
// "secret" and the three master-data kinds "hersteller", "lieferant" and
// "verkaeufer". Each command runs on one thread with the handle it is given,
// writes its result to out and returns the error that stopped it. Commands
// that change or retire a row change only live rows, in one transaction,
// each change with a change time later than the row's previous one.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "base/words.h"
#include "store/sqlite_db.h"

namespace korvane::inventory {

// The three master-data kinds; each is also the name of its table.
enum class StammdatenKind { kHersteller, kLieferant, kVerkaeufer };
std::string_view TableName(StammdatenKind kind);

// host list | add <name> <arch> <os> [rolle] [vpn_ip] [public_ip] | show <name>
//      | set <name> <feld> <wert> | rm <name>
Status CmdHost(store::Db& db, Words words, OutStream& out);
// hosts: the live hosts, as "host list" prints them.
Status CmdHosts(store::Db& db, OutStream& out);
// secret list | add <host> <dienst> <name> <speicher> [zweck]
//        | rm <host> <dienst> <name> | rotiert <host> <dienst> <name> [zeit]
//        | set <host> <dienst> <name> <feld> <wert>
Status CmdSecret(store::Db& db, Words words, OutStream& out);
// hersteller|lieferant|verkaeufer list | add <name> [kommentar] | rm <name>
//        | set <name> <feld> <wert>
Status CmdStammdaten(store::Db& db, StammdatenKind kind, Words words, OutStream& out);

}  // namespace korvane::inventory
