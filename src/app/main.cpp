// The process entry: configuration, the version question, opening and
// migrating the store, dispatch of the command word, and error reporting.
// Every path returns its status rather than ending the process.
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/completion.h"
#include "app/config.h"
#include "base/io.h"
#include "base/terminal_stream.h"
#include "base/words.h"
#include "inventory/inventory.h"
#include "journal/journal.h"
#include "replication/replication.h"
#include "store/migrate.h"
#include "store/open.h"
#include "web/web.h"
#include "app/version.h"

namespace korvane::app {
namespace {

using inventory::StammdatenKind;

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

// What a command operation is handed by the entry.
struct CommandContext {
  const Config& config;
  store::Db& db;
  std::string_view word;  // the command word itself
  Words args;             // the words after it
  InStream& in;
  OutStream& out;
  int migrated;  // schema files applied by this run
};

using CommandFn = Status (*)(CommandContext&);

struct Command {
  std::string_view word;
  CommandFn run;
};

Status ReportMigration(CommandContext& c) {
  // A failure to write the report changes nothing in the store.
  (void)c.out.Write(std::string(c.word) + ": " + std::to_string(c.migrated) +
                    " Migration(en) angewandt -> " + c.config.db_pfad + "\n");
  return Status();
}

Status Serve(CommandContext& c) {
  // The first word, even an empty one, overrides the configured address.
  std::string address = c.args.empty() ? c.config.web_addr : c.args[0];
  return web::Serve(c.db, address, c.out);
}

const Command kCommands[] = {
    {"init", ReportMigration},
    {"migrate", ReportMigration},
    {"host", [](CommandContext& c) { return inventory::CmdHost(c.db, c.args, c.out); }},
    {"hosts", [](CommandContext& c) { return inventory::CmdHosts(c.db, c.out); }},
    {"secret", [](CommandContext& c) { return inventory::CmdSecret(c.db, c.args, c.out); }},
    {"hersteller",
     [](CommandContext& c) {
       return inventory::CmdStammdaten(c.db, StammdatenKind::kHersteller, c.args, c.out);
     }},
    {"lieferant",
     [](CommandContext& c) {
       return inventory::CmdStammdaten(c.db, StammdatenKind::kLieferant, c.args, c.out);
     }},
    {"verkaeufer",
     [](CommandContext& c) {
       return inventory::CmdStammdaten(c.db, StammdatenKind::kVerkaeufer, c.args, c.out);
     }},
    {"vorgang", [](CommandContext& c) { return journal::CmdVorgang(c.db, c.args, c.in, c.out); }},
    {"serve", Serve},
    {"export", [](CommandContext& c) { return replication::CmdExport(c.db, c.out); }},
    {"import", [](CommandContext& c) { return replication::CmdImport(c.db, c.in, c.out); }},
    {"sync", [](CommandContext& c) { return replication::CmdSync(c.db, c.args, c.out); }},
};

// Memory that runs out in a command is an error like any other: the
// import reports it itself, with the place in its input; this catches the
// rest, so that no command ends in an abort.
Status RunCommand(const Command& command, CommandContext& context) {
  try {
    return command.run(context);
  } catch (const std::bad_alloc&) {
    return Status::Error("zu wenig Arbeitsspeicher");
  }
}

const Command* FindCommand(std::string_view word) {
  for (const Command& command : kCommands) {
    if (command.word == word) return &command;
  }
  return nullptr;
}

// Every path returns, so that the store's handle is closed on each: a
// process that ends with it open leaves the write-ahead log files behind.
int Run(int argc, char** argv) {
  if (argc < 2) return Usage();
  auto config = LoadConfig("config.json", std::getenv("KORVANE_DB"));
  if (!config) {
    (void)standard_error.Write("config laden: " + config.error().message() + "\n");
    return 1;
  }
  const std::string_view word = argv[1];
  if (word == "version" || word == "-v" || word == "--version") {
    (void)standard_output.Write("korvane vessa " KORVANE_VERSION "\n");
    return 0;
  }
  // The shell completion reads names from an existing store and must never
  // create or migrate one, so it comes before the store is opened.
  if (word == kCompleteWord) {
    std::vector<std::string> args(argv + 2, argv + argc);
    return PrintCompletionValues(*config, args, standard_output);
  }
  auto db = store::Open(config->db_pfad);
  if (!db) return Finish(db.error());
  store::MigrateResult migrated = store::Migrate(*db, store::SchemaFiles());
  if (!migrated.status.ok()) return Finish(migrated.status);

  const Command* command = FindCommand(word);
  if (command == nullptr) return Usage();
  // On a terminal, control characters in stored values must not act on it;
  // a pipe or a file gets every byte as it is.
  TerminalOutStream terminal(standard_output);
  OutStream& out = ::isatty(1) == 1 ? static_cast<OutStream&>(terminal) : standard_output;
  std::vector<std::string> args(argv + 2, argv + argc);
  CommandContext context{*config, *db, word, args, standard_input, out, migrated.applied};
  return Finish(RunCommand(*command, context));
}

}  // namespace
}  // namespace korvane::app

int main(int argc, char** argv) { return korvane::app::Run(argc, argv); }
