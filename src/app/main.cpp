// The process entry: the command word's row (app/commands.h) says what the
// word needs, and the entry sets up just that: nothing, the configuration,
// or the store opened for reading, for writing or for threads, and migrated.
// A word the tables do not hold opens and migrates the store as a writer
// would, and then gets the usage text. The entry then hands the row's
// handler its context, and reports the error it returns. The paths here
// return their status rather than ending the process, so that the store's
// handle is closed on each; only the fatal stop of store/ids.h (no random
// bytes for a new id) ends the process at once.
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/read_again.h"
#include "base/io.h"
#include "base/status.h"
#include "base/terminal_stream.h"
#include "cli/command.h"
#include "cli/config.h"
#include "store/migrate.h"
#include "store/open.h"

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

// Reports an error and gives the status the process ends with: on success
// the one the handler chose, 0 unless it chose another.
int Finish(const Status& status, int success_status = 0) {
  if (status.ok()) return success_status;
  (void)standard_error.Write("fehler: " + status.message() + "\n");
  return 1;
}

// Memory that runs out in a command is an error like any other: the
// import reports it itself, with the place in its input; this catches the
// rest, so that no command ends in an abort.
// body returns the command's status and sets exit_status, the status it
// chose for a success.
template <typename Body>
int RunGuarded(const Body& body) {
  int exit_status = 0;
  try {
    Status status = body(exit_status);
    return Finish(status, exit_status);
  } catch (const std::bad_alloc&) {
    return Finish(Status::Error("zu wenig Arbeitsspeicher"));
  }
}

int Run(const cli::Command& command, cli::Context& context) {
  return RunGuarded([&](int& exit_status) {
    Status status = cli::RunCommand(command, context);
    exit_status = context.exit_status;
    return status;
  });
}

// How the store is opened for what a word needs.
store::Mode ModeFor(cli::Needs needs) {
  switch (needs) {
    case cli::Needs::kStoreToRead: return store::Mode::kRead;
    case cli::Needs::kSharedStore: return store::Mode::kShared;
    case cli::Needs::kNothing:
    case cli::Needs::kConfig:
    case cli::Needs::kStoreToWrite: break;
  }
  return store::Mode::kWrite;
}

int Main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view word = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  const cli::Command* command = FindCommand(word);
  // An unknown word is looked at only after the store is opened and migrated.
  const cli::Needs needs = command ? cli::NeedsOf(*command, args) : cli::Needs::kStoreToWrite;
  if (needs == cli::Needs::kNothing) {
    const cli::Config unread;
    cli::Context context{unread, args, standard_input, standard_output, standard_error};
    return Run(*command, context);
  }
  auto config = cli::LoadConfig("config.json", std::getenv("KORVANE_DB"));
  if (!config) {
    (void)standard_error.Write("config laden: " + config.error().message() + "\n");
    return 1;
  }
  if (needs == cli::Needs::kConfig) {
    cli::Context context{*config, args, standard_input, standard_output, standard_error};
    return Run(*command, context);
  }
  // On a terminal, control characters in stored values must not act on it;
  // a pipe or a file gets every byte as it is.
  TerminalOutStream terminal(standard_output);
  OutStream& out = ::isatty(1) == 1 ? static_cast<OutStream&>(terminal) : standard_output;
  // A reader that may not write the store gets the read-only file
  // connection, which the owner's writes can outdate while it reads.
  if (needs == cli::Needs::kStoreToRead && !store::MayWrite(config->db_pfad)) {
    return RunGuarded([&](int& exit_status) {
      return RunReading({*command, *config, args, standard_input, out, standard_error},
                        exit_status);
    });
  }
  auto opened = OpenStore(config->db_pfad, ModeFor(needs));
  if (!opened) return Finish(opened.error());
  if (command == nullptr) return Usage();

  cli::Context context{*config,        args,        standard_input, out,
                       standard_error, &opened->db, opened->applied};
  return Run(*command, context);
}

}  // namespace
}  // namespace korvane::app

int main(int argc, char** argv) { return korvane::app::Main(argc, argv); }
