// What a capability's command is handed: the open, migrated store, the
// words after its command (or subcommand) word and the standard streams;
// and the table types of the capabilities' command words over it
// (base/command_table.h). A context is used by one thread, the one that
// runs the command.
#pragma once
#include <span>

#include "base/command_table.h"
#include "base/io.h"
#include "base/words.h"
#include "store/sqlite_db.h"

namespace korvane::store {

struct CommandContext {
  Db& db;
  Words args;
  InStream& in;
  OutStream& out;
  OutStream& err;  // warnings; errors travel back as the command's Status
};

using Command = korvane::Command<CommandContext>;
using Subcommand = korvane::Subcommand<CommandContext>;
// A capability's command words, in the order the completion offers them.
using CommandTable = std::span<const Command>;

}  // namespace korvane::store
