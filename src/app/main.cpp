// The process entry: the words that read no configuration, configuration,
// the words that need no store, the lookup of the command word before the
// store is opened, opening and migrating it, dispatch from the tables
// (app/commands.h), and error reporting. Every path returns its status rather than ending the
// process.
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/config.h"
#include "base/command_table.h"
#include "base/io.h"
#include "base/status.h"
#include "base/terminal_stream.h"
#include "store/migrate.h"
#include "store/open.h"
#include "store/reading.h"

namespace korvane::app {
namespace {

FdOutStream standard_output(1);
FdOutStream standard_error(2);
FdInStream standard_input(0);

constexpr std::string_view kUsage =
    "korvane (vessa) \u2013 usage:\n"
    "  korvane version\n"
    "  korvane init | migrate\n"
    "  korvane host list | add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]\n"
    "  korvane secret list | add <host> <dienst> <name> <speicher> [zweck]\n"
    "  korvane vorgang list | show <id> | add   (add: JSON von stdin)\n"
    "  korvane export | import                  (JSON-Sync via stdout/stdin)\n"
    "  korvane sync <peer.db>                   (lokale Datei, beidseitig)\n"
    "  korvane verkaeufer|hersteller|lieferant list | add <name> [kommentar]\n"
    "  korvane serve [addr]                     (read-only Web-Overview, Default :8099)\n"
    "  (DB-Pfad via config.json \"dbPfad\" bzw. $KORVANE_DB)\n";

// Writes the usage text and gives the status it ends with.
int Usage() {
  (void)standard_error.Write(kUsage);
  return 2;
}

// Reports an error and gives the status the process ends with.
int Finish(const Status& status) {
  if (status.ok()) return 0;
  (void)standard_error.Write("fehler: " + status.message() + "\n");
  return 1;
}

// Memory that runs out in a command is an error like any other: the
// import reports it itself, with the place in its input; this catches the
// rest, so that no command ends in an abort.
template <class Fn>
Status Guarded(Fn&& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return Status::Error("zu wenig Arbeitsspeicher");
  }
}

// Every path returns, so that the store's handle is closed on each: a
// process that ends with it open leaves the write-ahead log files behind.
int Run(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view word = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  // merge runs as git's merge driver inside any repository: a config.json
  // there, broken or not, is none of its business.
  if (const AppCommand* command = FindWord(ConfiglessWords(), word)) {
    const Config unread;
    Invocation invocation{unread, word, args, standard_input, standard_output, standard_error};
    return Finish(Guarded([&] { return RunCommand(*command, invocation); }));
  }
  auto config = LoadConfig("config.json", std::getenv("KORVANE_DB"));
  if (!config) {
    (void)standard_error.Write("config laden: " + config.error().message() + "\n");
    return 1;
  }
  // The version needs no store, and the shell completion reads names from an
  // existing store and must never create or migrate one.
  if (const AppCommand* command = FindWord(StorelessWords(), word)) {
    Invocation invocation{*config, word, args, standard_input, standard_output, standard_error};
    return Finish(Guarded([&] { return RunCommand(*command, invocation); }));
  }
  // An unknown word gets the usage text without a store being created.
  if (!IsStoreWord(word)) return Usage();
  // Only the web overview's threads share the connection (an in-memory
  // store has no file for readers of their own); every other command runs
  // on this thread alone. A command that only reads works on a store this
  // user may not write.
  const bool shared = FindWord(WebWords(), word) != nullptr;
  const store::Sharing sharing = shared ? store::Sharing::kThreads : store::Sharing::kOneThread;
  int applied = 0;
  auto db = OnlyReadsStore(word, args) ? store::OpenForReading(config->db_pfad, sharing)
                                       : store::Open(config->db_pfad, sharing);
  if (!db) return Finish(db.error());
  if (!OnlyReadsStore(word, args)) {
    store::MigrateResult migrated = store::Migrate(*db, store::SchemaFiles());
    if (!migrated.status.ok()) return Finish(migrated.status);
    applied = migrated.applied;
  }

  // On a terminal, control characters in stored values must not act on it;
  // a pipe or a file gets every byte as it is.
  TerminalOutStream terminal(standard_output);
  OutStream& out = ::isatty(1) == 1 ? static_cast<OutStream&>(terminal) : standard_output;
  Invocation invocation{*config, word, args, standard_input, out, standard_error, &*db, applied};
  return Finish(Guarded([&] { return RunStoreWord(invocation); }));
}

}  // namespace
}  // namespace korvane::app

int main(int argc, char** argv) { return korvane::app::Run(argc, argv); }
