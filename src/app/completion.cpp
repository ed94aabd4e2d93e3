// The completion's answers: the position of the word being completed is
// found in the entry's tables, and its offer read from fixed words, from
// the store, or handed to the shell as file names.
#include "app/completion.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/commands.h"
#include "store/host_queries.h"
#include "store/host_variable_queries.h"
#include "store/open.h"
#include "store/secret_queries.h"
#include "store/sqlite_db.h"
#include "store/stammdaten_queries.h"
#include "store/vorgang_queries.h"

namespace korvane::app {
namespace {

using cli::Command;
using cli::Offer;
using cli::OfferSource;
using cli::Words;

// The lookups of stored values: one read-only query per lookup name that the
// tables' offers use. Its parameters are the first arguments of the command
// being completed (the host, then the service of a secret reference).

struct Lookup {
  std::string_view name;
  size_t parameters;
  std::string (*sql)();  // the query from its table's query home
};

constexpr Lookup kLookups[] = {
    {"host", 0, [] { return std::string(store::kHostNames); }},
    {"hersteller", 0, [] { return store::StammdatenNames("hersteller"); }},
    {"lieferant", 0, [] { return store::StammdatenNames("lieferant"); }},
    {"verkaeufer", 0, [] { return store::StammdatenNames("verkaeufer"); }},
    {"vorgang", 0, [] { return std::string(store::kVorgangShortIds); }},
    {"dienst", 1, [] { return std::string(store::kSecretDienste); }},
    {"secret", 2, [] { return std::string(store::kSecretNames); }},
    {"gruppe", 0, [] { return std::string(store::kGroupNames); }},
    {"host_var", 1, [] { return std::string(store::kHostVariableWords); }},
    {"gruppe_var", 1, [] { return std::string(store::kGroupVariableWords); }},
    {"mitgliedschaft", 1, [] { return std::string(store::kMembershipWords); }},
};

// A writer holds the lock only briefly; the completion should not wait long.
constexpr std::chrono::milliseconds kStoreWait{1000};

const Lookup* FindLookup(std::string_view name) {
  for (const Lookup& lookup : kLookups) {
    if (lookup.name == name) return &lookup;
  }
  return nullptr;
}

// The values of a lookup, one per line.
Result<std::string> Values(store::Db& db, const Lookup& lookup, Words parameters) {
  std::vector<store::Param> params;
  for (size_t i = 0; i < lookup.parameters; ++i) params.emplace_back(cli::WordAt(parameters, i));
  auto stmt = db.Prepare(lookup.sql());
  if (!stmt) return Fail(stmt.error());
  Status st = stmt->BindAll(params);
  if (!st.ok()) return Fail(st);
  std::string lines;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    if (!*row) return lines;
    std::string_view value = stmt->ColumnText(0);
    if (value.find('\n') != std::string_view::npos) continue;
    lines += value;
    lines += '\n';
  }
}

// The stored values the lookup named finds, one per line; none when the
// store file is missing or cannot be read.
Result<std::string> StoredValues(const cli::Config& config, std::string_view name, Words earlier) {
  const Lookup* lookup = FindLookup(name);
  if (lookup == nullptr) return Fail("keine Abfrage " + std::string(name));
  auto db = store::Open(config.db_pfad, store::Mode::kLook);
  if (!db || !db->SetBusyTimeout(kStoreWait).ok()) return std::string();
  auto values = Values(*db, *lookup, earlier);
  return values ? std::move(*values) : std::string();
}

constexpr std::string_view kWordsLine = "words\n";
constexpr std::string_view kFilesLine = "files\n";

std::string WordLines(std::span<const std::string_view> words) {
  std::string lines(kWordsLine);
  for (std::string_view word : words) {
    lines += word;
    lines += '\n';
  }
  return lines;
}

// The command words, the ones beginning with '-' only for a typed word that does.
std::string CommandWords(std::string_view typed) {
  std::string lines(kWordsLine);
  const bool dash = typed.starts_with('-');
  ForEachTable([&](cli::CommandTable table) {
    for (const Command& command : table) {
      if (!command.hidden && command.word.starts_with('-') == dash) (lines += command.word) += '\n';
    }
  });
  return lines;
}

// The subcommand words of the command word, none for another word.
std::string SubcommandWords(std::string_view word) {
  std::string lines(kWordsLine);
  if (const Command* command = FindCommand(word)) {
    for (const Command& sub : command->subcommands) (lines += sub.word) += '\n';
  }
  return lines;
}

// The answer of the offer for the argument at index of a command or
// subcommand whose arguments before it are earlier; typed is the word being
// completed.
// REQUIRES: index < offers.size().
Result<std::string> OfferAnswer(const cli::Config& config, std::span<const Offer> offers,
                                size_t index, Words earlier, std::string_view typed) {
  const Offer& offer = offers[index];
  switch (offer.source) {
    case OfferSource::kNothing: break;
    case OfferSource::kWords:
      if (offer.only_if_position != Offer::kAlways &&
          cli::WordAt(earlier, offer.only_if_position) != offer.only_if_word) {
        break;
      }
      return WordLines(offer.words);
    case OfferSource::kStored: {
      auto values = StoredValues(config, offer.lookup, earlier);
      if (!values) return values;
      return std::string(kWordsLine) + *values;
    }
    case OfferSource::kFiles: return std::string(kFilesLine);
    case OfferSource::kCommandWord: return CommandWords(typed);
    case OfferSource::kSubcommand:
      return SubcommandWords(index == 0 ? std::string_view() : cli::WordAt(earlier, index - 1));
  }
  return std::string(kWordsLine);
}

// The answer at position (>= 2) of line, whose first word is command's.
// Past the arguments with offers of their own, the words taken anywhere, so
// that a name's position still offers only names.
// REQUIRES: line holds at least position words.
Result<std::string> CommandAnswer(const cli::Config& config, const Command& command, Words line,
                                  size_t position) {
  const Command* row = &command;
  size_t first = 1;  // where the row's arguments begin in line
  if (command.run == nullptr) {
    if (position == 2) return SubcommandWords(command.word);
    row = cli::FindWord(command.subcommands, line[1]);
    if (row == nullptr) return std::string(kWordsLine);
    first = 2;
  }
  const size_t index = position - 1 - first;
  const Words earlier = line.subspan(first, index);
  if (index < row->offers.size()) {
    return OfferAnswer(config, row->offers, index, earlier, line[position - 1]);
  }
  return WordLines(row->anywhere);
}

Result<std::string> Answer(const cli::Config& config, Words line, size_t position) {
  if (position == 1) return CommandWords(line[0]);
  if (const Command* command = FindCommand(line[0])) {
    return CommandAnswer(config, *command, line, position);
  }
  return std::string(kWordsLine);
}

std::string Listing() {
  std::string lines;
  ForEachTable([&](cli::CommandTable table) {
    for (const Command& command : table) {
      if (command.hidden) continue;
      (lines += command.word) += '\n';
      for (const Command& sub : command.subcommands) {
        lines += command.word;
        lines += ' ';
        (lines += sub.word) += '\n';
      }
    }
  });
  return lines;
}

}  // namespace

Status Complete(cli::Context& c) {
  const Words words = c.args;
  if (words.size() == 1 && words[0] == "--list") return c.out.Write(Listing());
  if (words.empty()) return c.Usage();
  size_t position = 0;
  const std::string& n = words[0];
  auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), position);
  const size_t given = words.size() - 1;
  if (error != std::errc() || end != n.data() + n.size() || position == 0 || position > given + 1) {
    return c.Usage();
  }
  // The word being completed may be one past the words given: it is empty then.
  std::vector<std::string> line(words.begin() + 1, words.end());
  if (line.size() < position) line.resize(position);
  // All of the answer first, then one write: a failure half way prints nothing.
  auto answer = Answer(c.config, line, position);
  if (!answer) return answer.error();
  return c.out.Write(*answer);
}

}  // namespace korvane::app
