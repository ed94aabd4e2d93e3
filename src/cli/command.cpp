// The router over the rows, and the usage message built from them.
#include "cli/command.h"

namespace korvane::cli {

namespace {

// "usage: <words> <synopsis>"
Status UsageOf(const Command* parent, const Command& command) {
  std::string text = "usage: ";
  if (parent != nullptr) {
    text += parent->word;
    text += ' ';
  }
  text += command.word;
  text += ' ';
  text += command.synopsis;
  return Status::Error(std::move(text));
}

}  // namespace

std::string_view Context::word() const { return parent != nullptr ? parent->word : command->word; }

Status Context::Usage() const { return UsageOf(parent, *command); }

const Command* FindWord(CommandTable rows, std::string_view word) {
  for (const Command& row : rows) {
    if (row.word == word) return &row;
  }
  return nullptr;
}

// A row with a handler keeps its own needs whatever its arguments are; only a row without one
// looks at args[0], as RunRow does when routing.
Needs NeedsOf(const Command& command, Words args) {
  if (command.run != nullptr || args.empty()) return command.needs;
  const Command* sub = FindWord(command.subcommands, args[0]);
  return sub != nullptr ? sub->needs : command.needs;
}

namespace {

Status RunRow(const Command* parent, const Command& row, Context& context) {
  // The handler works on a copy, so the caller's args, command and parent stay as they were; only
  // exit_status is carried back, once per level.
  Context inner = context;
  inner.parent = parent;
  inner.command = &row;
  if (row.run != nullptr) {
    // For a subcommand, its own word is already gone from args here, so min_args counts only what
    // follows it.
    if (inner.args.size() < row.min_args) return inner.Usage();
    Status st = row.run(inner);
    context.exit_status = inner.exit_status;
    return st;
  }
  if (inner.args.empty()) return inner.Usage();
  const Command* sub = FindWord(row.subcommands, inner.args[0]);
  if (sub == nullptr) {
    // Returned before any handler runs, so context.exit_status keeps its value.
    return Status::Error("unbekannt: " + std::string(row.word) + " " + inner.args[0]);
  }
  inner.args = inner.args.subspan(1);
  // Passing &row as parent lets Usage() print both words and word() return the first one.
  Status st = RunRow(&row, *sub, inner);
  context.exit_status = inner.exit_status;
  return st;
}

}  // namespace

Status RunCommand(const Command& command, Context& context) {
  return RunRow(nullptr, command, context);
}

}  // namespace korvane::cli
