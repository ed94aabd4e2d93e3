// Command words as data: each capability describes its words in a table of
// rows, and everything that needs to know a word reads its row: the entry
// (what to set up before the word runs), the router (which handler, and the
// "usage: ..." message when words are missing), the shell completion (what
// to offer for each argument) and "korvane hilfe" (the listing of every
// word with its synopsis and description). A word cannot be routed without
// being offered and described.
//
// A row is the whole description of its word: the word, the synopsis of its
// arguments, a one-line German description, how many arguments it needs,
// what it needs from the process, the handler that runs it or the
// subcommand rows it routes to, and the completion's offers. Rows are
// written with designated initializers; tables are constant data and may be
// read from any thread. A handler runs on the caller's thread with the
// Context it is handed, which one thread uses at a time.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "cli/config.h"
#include "cli/words.h"
#include "store/sqlite_db.h"

namespace korvane::cli {

// Where the completion takes the candidates for one argument from.
enum class OfferSource {
  kNothing,      // free text: nothing is offered
  kWords,        // the fixed words of the offer
  kStored,       // values held in the store, read by the lookup the offer names
  kFiles,        // names of files, which the shell lists
  kCommandWord,  // the command words the entry routes
  kSubcommand,   // the subcommand words of the command named by the argument before
};

// What the completion offers for one argument.
struct Offer {
  static constexpr size_t kAlways = static_cast<size_t>(-1);

  OfferSource source = OfferSource::kNothing;
  std::span<const std::string_view> words = {};  // kWords
  // kStored: the name of a lookup of the completion; it is handed the
  // arguments before this one.
  std::string_view lookup = {};
  // kWords: offered only when the argument at this position (0-based) is
  // only_if_word, as a field's values follow the field's name.
  size_t only_if_position = kAlways;
  std::string_view only_if_word = {};
};

constexpr Offer OfferWords(std::span<const std::string_view> words) {
  return {.source = OfferSource::kWords, .words = words};
}
constexpr Offer OfferWordsAfter(size_t position, std::string_view word,
                                std::span<const std::string_view> words) {
  return {.source = OfferSource::kWords,
          .words = words,
          .only_if_position = position,
          .only_if_word = word};
}
constexpr Offer OfferStored(std::string_view lookup) {
  return {.source = OfferSource::kStored, .lookup = lookup};
}
constexpr Offer OfferFiles() { return {.source = OfferSource::kFiles}; }

// What a word needs from the process before it runs; the entry sets up just
// that.
enum class Needs {
  kNothing,       // runs before the configuration is read, in any folder
  kConfig,        // the configuration, but no store
  kStoreToRead,   // the store opened for reading (store::Mode::kRead): a user who may
                  // read the store but not change it can run the word
  kStoreToWrite,  // the store opened and migrated for writing (store::Mode::kWrite)
  kSharedStore,   // the store for reading through one connection that threads
                  // share (store::Mode::kShared): the web overview's
};

struct Command;

// What the entry hands a command, and the router passes on to the handler
// of the row that runs.
struct Context {
  const Config& config;  // an empty one for the words that need nothing
  Words args;            // the words after the command (or subcommand) word
  InStream& in;
  OutStream& out;
  OutStream& err;           // warnings; errors travel back as the handler's Status
  store::Db* db = nullptr;  // the store as the row needs it; null for the words that need none
  int migrated = 0;         // schema files applied by this run
  // The exit status of a handler that succeeds with a finding a script can
  // act on (an unknown file, something due); 0 unless the handler sets it.
  // Never 1 or 2: those belong to a failure and to the usage text.
  int exit_status = 0;

  // Set by RunCommand: the row that runs, and for a subcommand the row of its
  // command.
  const Command* command = nullptr;
  const Command* parent = nullptr;

  // REQUIRES: the row that runs needs a store.
  store::Db& store() const { return *db; }
  // The command word the line began with.
  std::string_view word() const;
  // "usage: <words> <synopsis>" of the row that runs, as an error.
  Status Usage() const;
};

using Handler = Status (*)(Context&);

struct Command {
  std::string_view word;
  // Of the arguments after the word; for a word with subcommands, the text
  // its usage message shows when none is given.
  std::string_view synopsis = {};
  std::string_view description = {};  // one German line for "korvane hilfe"
  // Fewer words after the word get the usage message before the handler runs.
  size_t min_args = 0;
  // For a word with subcommands, what it needs when no known subcommand
  // follows (it then ends with its usage message).
  Needs needs = Needs::kStoreToWrite;
  Handler run = nullptr;                      // null: the first argument names a subcommand
  std::span<const Command> subcommands = {};  // rows that have no subcommands themselves
  std::span<const Offer> offers = {};         // by argument position
  // Words that may stand at any argument position ("--json"), offered at
  // each argument after those with offers of their own.
  std::span<const std::string_view> anywhere = {};
  bool hidden = false;  // routed, but neither offered nor listed
};

// A capability's command words, in the order the completion offers them.
using CommandTable = std::span<const Command>;

// The row of word in rows, or null.
const Command* FindWord(CommandTable rows, std::string_view word);

// What command needs given the words after its word: its own row's, or that
// of the subcommand the first word names.
Needs NeedsOf(const Command& command, Words args);

// Runs command with context.args holding the words after its word: its
// handler, or the subcommand that the first argument names, handed the words
// after that. Fewer words than the row's min_args, or no subcommand word:
// the row's usage message (Context::Usage); an unknown subcommand:
// "unbekannt: <word> <argument>". Nothing is written then.
Status RunCommand(const Command& command, Context& context);

}  // namespace korvane::cli
