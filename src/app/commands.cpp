// The app's own command words and the order of all tables.
#include "app/commands.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "app/completion.h"
#include "app/help.h"
#include "app/version.h"
#include "base/quote.h"
#include "inventory/inventory.h"
#include "journal/journal.h"
#include "replication/replication.h"
#include "web/web.h"

namespace korvane::app {
namespace {

using cli::Command;
using cli::Context;
using cli::Needs;
using cli::Offer;

Status PrintVersion(Context& c) {
  // A lost version line changes nothing.
  (void)c.out.Write("korvane vessa " KORVANE_VERSION "\n");
  return Status();
}

Status ReportMigration(Context& c) {
  // A failure to write the report changes nothing in the store.
  (void)c.out.Write(std::string(c.word()) + ": " + std::to_string(c.migrated) +
                    " Migration(en) angewandt -> " + c.config.db_pfad + "\n");
  return Status();
}

// The store file a command would open, without opening (and so creating)
// it: for a script that must not run against a store that is not there.
Status ShowStorePath(Context& c) {
  const std::string& path = c.config.db_pfad;
  // A URI names its file between "file:" and the first "?" or "#".
  std::string file = path;
  if (file.starts_with("file:")) file = file.substr(5, file.find_first_of("?#") - 5);
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return Status::Error("Speicher " + Quote(error ? file : absolute.string()) +
                         " gibt es nicht (dbPfad in config.json oder KORVANE_DB)");
  }
  // A lost line changes nothing.
  (void)c.out.Write(path + "\n");
  return Status();
}

Status Serve(Context& c) {
  // The first word, even an empty one, overrides the configured address.
  std::string address = c.args.empty() ? c.config.web_addr : c.args[0];
  return web::Serve(c.store(), address, c.out);
}

constexpr std::string_view kVersion = "die Versionszeile ausgeben";
constexpr Offer kHelpWords[] = {{.source = cli::OfferSource::kCommandWord},
                                {.source = cli::OfferSource::kSubcommand}};

constexpr Command kAppWords[] = {
    {.word = "version", .description = kVersion, .needs = Needs::kConfig, .run = PrintVersion},
    {.word = "-v", .description = kVersion, .needs = Needs::kConfig, .run = PrintVersion},
    {.word = "--version", .description = kVersion, .needs = Needs::kConfig, .run = PrintVersion},
    {.word = "hilfe",
     .synopsis = "[<wort> [<unterwort>]]",
     .description = "jeden Befehl mit Aufruf und Beschreibung zeigen, oder einen",
     .needs = Needs::kNothing,
     .run = PrintHelp,
     .offers = kHelpWords},
    {.word = kCompleteWord,
     .synopsis = "<n> <wort>... | --list",
     .description = "die Antworten der Shell-Vervollstaendigung",
     .needs = Needs::kConfig,
     .run = Complete,
     .hidden = true},
};

constexpr Command kSchemaWords[] = {
    {.word = "init",
     .description = "den Speicher anlegen und sein Schema auf den Stand bringen",
     .run = ReportMigration},
    {.word = "migrate",
     .description = "das Schema des Speichers auf den Stand bringen",
     .run = ReportMigration},
    {.word = "speicher",
     .description = "den Pfad des Speichers zeigen (Fehler, wenn es ihn nicht gibt)",
     .needs = Needs::kConfig,
     .run = ShowStorePath},
};

constexpr Command kWebWords[] = {
    {.word = "serve",
     .synopsis = "[addr]",
     .description = "die Uebersicht im Web zeigen, nur lesend (Default :8099)",
     .needs = Needs::kSharedStore,
     .run = Serve},
};

}  // namespace

std::span<const cli::CommandTable> Tables() {
  static const cli::CommandTable kTables[] = {
      kAppWords, kSchemaWords, inventory::Commands(), journal::Commands(), replication::Commands(),
      kWebWords,
  };
  return kTables;
}

const cli::Command* FindCommand(std::string_view word) {
  for (cli::CommandTable table : Tables()) {
    if (const cli::Command* command = cli::FindWord(table, word)) return command;
  }
  return nullptr;
}

}  // namespace korvane::app
