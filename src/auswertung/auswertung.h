// Questions asked of the whole record book, as command words in a table
// (cli/command.h): "software", what runs where, and "faellig", what is due
// (with an exit status of its own). Each command only reads the
// store and runs on one thread with the handle it is given.
#pragma once
#include "cli/command.h"

namespace korvane::auswertung {

// software [<host>] [FELD=MUSTER]... [--unter <version>] [--json]
// faellig [--tage N] [--rotation M] [--json]
cli::CommandTable Commands();

}  // namespace korvane::auswertung
