// "korvane hilfe [<wort> [<unterwort>]]": every word the entry routes, from
// its tables (app/commands.h), each with its synopsis and its description;
// with a word, that command and its subcommands; with a subcommand word, that
// one. Hidden words are listed only when asked for by name. Needs neither
// the configuration nor a store. Errors: a word the tables do not hold,
// "kein Befehl %q (\"korvane hilfe\" zeigt alle)", and a failed write;
// nothing is written then.
#pragma once
#include "base/status.h"
#include "cli/command.h"

namespace korvane::app {

// The handler of "hilfe": the listing on c.out.
Status PrintHelp(cli::Context& c);

}  // namespace korvane::app
