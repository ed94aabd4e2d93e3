// The process entry: configuration, the version question, opening and
// migrating the store, dispatch of the command word, and error reporting.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backend/00-config.h"
#include "backend/01-db.h"
#include "backend/02-migrate.h"
#include "backend/03-cli.h"
#include "backend/04-write.h"
#include "backend/05-sync.h"
#include "backend/06-web-module.h"
#include "embedded.h"
#include "io.h"
#include "version.h"

namespace korvane {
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

// Writes the usage text; every caller then ends the process with status 2.
void usage() { (void)standard_error.Write(kUsage); }

// Returns at once on success; otherwise reports the error and ends with status 1.
void must(const Status& status) {
  if (status.ok()) return;
  (void)standard_error.Write("fehler: " + status.message() + "\n");
  std::exit(1);
}

// What a command operation is handed by the entry.
struct CommandContext {
  Db& db;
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
                    " Migration(en) angewandt -> " + config.DBPfad + "\n");
  return Status();
}

const Command kCommands[] = {
    {"init", ReportMigration},
    {"migrate", ReportMigration},
    {"host", [](CommandContext& c) { return CmdHost(c.db, c.args, c.out); }},
    {"hosts", [](CommandContext& c) { return ListHosts(c.db, c.out); }},
    {"secret", [](CommandContext& c) { return CmdSecret(c.db, c.args, c.out); }},
    {"hersteller",
     [](CommandContext& c) { return CmdStammdaten(c.db, StammdatenArt::kHersteller, c.args, c.out); }},
    {"lieferant",
     [](CommandContext& c) { return CmdStammdaten(c.db, StammdatenArt::kLieferant, c.args, c.out); }},
    {"verkaeufer",
     [](CommandContext& c) { return CmdStammdaten(c.db, StammdatenArt::kVerkaeufer, c.args, c.out); }},
    {"vorgang", [](CommandContext& c) { return CmdVorgang(c.db, c.args, c.in, c.out); }},
    {"serve",
     [](CommandContext& c) {
       // The first word, even an empty one, overrides the configured address.
       std::string address = c.args.empty() ? config.WebAddr : c.args[0];
       return ServeFromModule(c.db, address, c.out);
     }},
    {"export", [](CommandContext& c) { return Export(c.db, c.out); }},
    {"import",
     [](CommandContext& c) -> Status {
       auto counts = Import(c.db, c.in);
       if (!counts) return counts.error();
       // The merge is committed; a lost counts line changes nothing in the store.
       (void)c.out.Write("import: +" + std::to_string(counts->inserted) + " eingefuegt, ~" +
                         std::to_string(counts->updated) + " aktualisiert\n");
       return Status();
     }},
    {"sync",
     [](CommandContext& c) -> Status {
       if (c.args.empty()) return Status::Error("usage: sync <peer.db>");
       return SyncFile(c.db, c.args[0], c.out);
     }},
};

const Command* FindCommand(std::string_view word) {
  for (const Command& command : kCommands) {
    if (command.word == word) return &command;
  }
  return nullptr;
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    usage();
    return 2;
  }
  Status loaded = LadeConfig("config.json");
  if (!loaded.ok()) {
    (void)standard_error.Write("config laden: " + loaded.message() + "\n");
    return 1;
  }
  const std::string_view word = argv[1];
  if (word == "version" || word == "-v" || word == "--version") {
    (void)standard_output.Write("korvane vessa " KORVANE_VERSION "\n");
    return 0;
  }
  auto db = Open(config.DBPfad);
  must(db ? Status() : db.error());
  MigrateResult migrated = Migrate(*db, schemaFiles());
  must(migrated.status);

  const Command* command = FindCommand(word);
  if (command == nullptr) {
    usage();
    std::exit(2);
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  CommandContext context{*db, word, args, standard_input, standard_output, migrated.applied};
  must(command->run(context));
  db->Close();
  return 0;
}

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) { return korvane::Run(argc, argv); }
