// Every word the entry routes, as tables (base/command_table.h): the app's
// own words (version with its dash forms and the hidden completion word,
// which need no store; init and migrate), each capability's table, merge,
// which works on the files it is given and reads no configuration, and
// serve, which the app wraps around the web overview because its default
// address comes from the configuration. The entry dispatches from these
// tables, and the completion and the word listing read them, in the order
// ForEachTable visits them. Constant data; a command runs on the caller's
// thread.
#pragma once
#include <span>
#include <string_view>

#include "app/config.h"
#include "base/command_table.h"
#include "base/io.h"
#include "base/words.h"
#include "inventory/inventory.h"
#include "journal/journal.h"
#include "replication/replication.h"
#include "store/command.h"
#include "store/sqlite_db.h"

namespace korvane::app {

// What the entry hands the app's own commands.
struct Invocation {
  const Config& config;
  std::string_view word;  // the command word itself
  Words args;             // the words after it
  InStream& in;
  OutStream& out;
  OutStream& err;           // warnings
  store::Db* db = nullptr;  // the open, migrated store; null for the words that need none
  int migrated = 0;         // schema files applied by this run
};

using AppCommand = Command<Invocation>;

// version, -v, --version and the completion word: run without a store.
std::span<const AppCommand> StorelessWords();
// init and migrate.
std::span<const AppCommand> SchemaWords();
// merge: run before the configuration is loaded; their invocation's config
// is an empty one, which they never read.
std::span<const AppCommand> ConfiglessWords();
// serve.
std::span<const AppCommand> WebWords();

// Calls visit(table) for each table of the entry in order; a table is a
// std::span<const AppCommand> or a store::CommandTable.
template <class Visit>
void ForEachTable(Visit&& visit) {
  visit(StorelessWords());
  visit(SchemaWords());
  visit(inventory::Commands());
  visit(journal::Commands());
  visit(replication::Commands());
  visit(ConfiglessWords());
  visit(WebWords());
}

// Whether word names a command that works on the store.
bool IsStoreWord(std::string_view word);

// Whether the command word with the words after it only reads the store
// (Access::kReads in its table row), so that it opens the store for reading.
// REQUIRES: IsStoreWord(word).
bool OnlyReadsStore(std::string_view word, Words args);

// Runs the command that works on the store named invocation.word.
// REQUIRES: IsStoreWord(invocation.word); invocation.db is open and migrated.
Status RunStoreWord(Invocation& invocation);

}  // namespace korvane::app
