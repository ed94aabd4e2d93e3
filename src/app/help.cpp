// The listing of "hilfe": two lines per word, its call and its description
// below it, so that long synopses need no wide terminal.
#include "app/help.h"

#include <string>

#include "app/commands.h"
#include "base/quote.h"

namespace korvane::app {
namespace {

using cli::Command;

constexpr std::string_view kTitle =
    "korvane (vessa) \u2013 Befehle; \"korvane hilfe <wort>\" zeigt einen mit seinen "
    "Unterbefehlen\n";

// Whether the synopsis shows word already ("[--unter VERSION]"), as a
// word of its own: after a blank or "[" and before a blank, "]" or the end.
bool Shows(std::string_view synopsis, std::string_view word) {
  for (size_t at = synopsis.find(word); at != std::string_view::npos;
       at = synopsis.find(word, at + 1)) {
    const size_t end = at + word.size();
    const bool starts = at == 0 || synopsis[at - 1] == ' ' || synopsis[at - 1] == '[';
    const bool ends = end == synopsis.size() || synopsis[end] == ' ' || synopsis[end] == ']';
    if (starts && ends) return true;
  }
  return false;
}

// "korvane <words> <synopsis> [<anywhere>]...", then the description below
// it; a subcommand's two lines indented under its command's. A word with
// subcommands stands for them: "<unterbefehl>". An anywhere word that the
// synopsis shows with its values is not repeated.
void AppendEntry(std::string& text, const Command* parent, const Command& row) {
  const std::string_view indent = parent != nullptr ? "  " : "";
  text += indent;
  text += "korvane ";
  if (parent != nullptr) {
    text += parent->word;
    text += ' ';
  }
  text += row.word;
  const std::string_view synopsis = row.run == nullptr ? "<unterbefehl>" : row.synopsis;
  if (!synopsis.empty()) {
    text += ' ';
    text += synopsis;
  }
  for (std::string_view word : row.anywhere) {
    if (Shows(synopsis, word)) continue;
    text += " [";
    text += word;
    text += ']';
  }
  text += '\n';
  text += indent;
  text += "    ";
  text += row.description;
  text += '\n';
}

// A command's entry and those of its subcommands, the group set apart by
// blank lines from what stands around it.
void AppendCommand(std::string& text, const Command& command) {
  const bool group = !command.subcommands.empty();
  if (group && !text.empty() && !text.ends_with("\n\n")) text += '\n';
  AppendEntry(text, nullptr, command);
  for (const Command& sub : command.subcommands) AppendEntry(text, &command, sub);
  if (group) text += '\n';
}

Status Unknown(std::string_view words) {
  return Status::Error("kein Befehl " + Quote(words) + " (\"korvane hilfe\" zeigt alle)");
}

}  // namespace

Status PrintHelp(cli::Context& c) {
  std::string text;
  if (c.args.empty()) {
    text += kTitle;
    text += '\n';
    ForEachTable([&](cli::CommandTable table) {
      for (const Command& command : table) {
        if (!command.hidden) AppendCommand(text, command);
      }
    });
    // The last group's closing blank line would end the listing.
    if (text.ends_with("\n\n")) text.pop_back();
    return c.out.Write(text);
  }
  const Command* command = FindCommand(c.args[0]);
  if (command == nullptr) return Unknown(c.args[0]);
  if (c.args.size() == 1) {
    AppendEntry(text, nullptr, *command);
    for (const Command& sub : command->subcommands) AppendEntry(text, command, sub);
    return c.out.Write(text);
  }
  const Command* sub = cli::FindWord(command->subcommands, c.args[1]);
  if (sub == nullptr) return Unknown(c.args[0] + " " + c.args[1]);
  AppendEntry(text, command, *sub);
  return c.out.Write(text);
}

}  // namespace korvane::app
