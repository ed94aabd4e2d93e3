// Command words as data: each capability describes its words in a table,
// and the entry, the routers, the shell completion and the word listing all
// read the same table, so a word cannot be routed without being offered.
// A row names its word, the synopsis of its arguments, the handler that
// runs it or the subcommand words it routes to, and what the completion
// offers for each of its arguments. Tables are constant data and may be read
// from any thread; a handler runs on the caller's thread.
// Context is what a handler is handed; it must have a member `Words args`,
// the words after the command (or subcommand) word.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/words.h"

namespace korvane {

// Where the completion takes the candidates for one argument from.
enum class OfferSource {
  kNothing,  // free text: nothing is offered
  kWords,    // the fixed words of the offer
  kStored,   // values held in the store, read by the lookup the offer names
  kFiles,    // names of files, which the shell lists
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

template <class Context>
using Handler = Status (*)(Context&);

// What a command does with the store. A reader gets the store opened for
// reading only (store/reading.h), so that it works for a user who may read
// the store but not change it; a writer gets it opened, and migrated, for
// writing.
enum class Access { kWrites, kReads };

template <class Context>
struct Subcommand {
  std::string_view word;
  std::string_view synopsis;  // of the arguments after the word
  Handler<Context> run;
  std::span<const Offer> offers = {};  // by argument position
  Access access = Access::kWrites;
};

template <class Context>
struct Command {
  std::string_view word;
  // Of the arguments after the word; for a word with subcommands, the text
  // its usage message shows.
  std::string_view synopsis;
  Handler<Context> run = nullptr;  // null: the first argument names a subcommand
  std::span<const Subcommand<Context>> subcommands = {};
  std::span<const Offer> offers = {};  // by argument position
  bool hidden = false;                 // routed, but neither offered nor listed
  Access access = Access::kWrites;     // of the handler; see the subcommands' own
};

// The row of word in rows (a Command or Subcommand table), or null.
template <class Row>
const Row* FindWord(std::span<const Row> rows, std::string_view word) {
  for (const Row& row : rows) {
    if (row.word == word) return &row;
  }
  return nullptr;
}

// Whether command, given the words after its word, only reads the store:
// its handler's access, or that of the subcommand the first word names.
// Without a subcommand, or with an unknown one, it ends with a usage
// message and writes nothing.
template <class Context>
bool OnlyReads(const Command<Context>& command, Words args) {
  if (command.run != nullptr) return command.access == Access::kReads;
  const Subcommand<Context>* sub =
      args.empty() ? nullptr : FindWord(command.subcommands, std::string_view(args[0]));
  return sub == nullptr || sub->access == Access::kReads;
}

// Runs command with context.args holding the words after its word: its
// handler, or the subcommand that the first argument names, handed the words
// after that. Without a first argument: "usage: <word> <synopsis>"; an
// unknown one: "unbekannt: <word> <argument>".
template <class Context>
Status RunCommand(const Command<Context>& command, Context& context) {
  if (command.run != nullptr) return command.run(context);
  if (context.args.empty()) {
    return Status::Error("usage: " + std::string(command.word) + " " +
                         std::string(command.synopsis));
  }
  const Subcommand<Context>* sub = FindWord(command.subcommands, context.args[0]);
  if (sub == nullptr)
    return Status::Error("unbekannt: " + std::string(command.word) + " " + context.args[0]);
  Context inner = context;
  inner.args = context.args.subspan(1);
  return sub->run(inner);
}

}  // namespace korvane
