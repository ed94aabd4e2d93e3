// The app's own command words, the entry's lookup over all tables, and the
// handing of a capability's command its context.
#include "app/commands.h"

#include <optional>
#include <string>

#include "app/completion.h"
#include "app/version.h"
#include "replication/merge.h"
#include "web/web.h"

namespace korvane::app {
namespace {

Status PrintVersion(Invocation& c) {
  // A lost version line changes nothing.
  (void)c.out.Write("korvane vessa " KORVANE_VERSION "\n");
  return Status();
}

Status Complete(Invocation& c) { return PrintCompletion(c.config, c.args, c.out); }

// Shared by init and migrate: the schema files are already applied when this runs, so it only
// reports c.migrated, and c.word tells which of the two was typed.
Status ReportMigration(Invocation& c) {
  // A failure to write the report changes nothing in the store.
  (void)c.out.Write(std::string(c.word) + ": " + std::to_string(c.migrated) +
                    " Migration(en) angewandt -> " + c.config.db_pfad + "\n");
  return Status();
}

// Dereferences c.db, so the store must be open before this runs.
Status Serve(Invocation& c) {
  // The first word, even an empty one, overrides the configured address.
  std::string address = c.args.empty() ? c.config.web_addr : c.args[0];
  return web::Serve(*c.db, address, c.out);
}

constexpr AppCommand kStorelessWords[] = {
    {"version", "", PrintVersion},
    {"-v", "", PrintVersion},
    {"--version", "", PrintVersion},
    {kCompleteWord, "<n> <wort>... | --list", Complete, {}, {}, true},
};

constexpr AppCommand kSchemaWords[] = {
    {"init", "", ReportMigration},
    {"migrate", "", ReportMigration},
};

Status Merge(Invocation& c) { return replication::CmdMerge(c.args, c.err); }

// One offer per argument position: completion looks them up by index, so a fourth argument to
// merge gets no file names.
constexpr Offer kThreeFiles[] = {OfferFiles(), OfferFiles(), OfferFiles()};

constexpr AppCommand kConfiglessWords[] = {
    {"merge", "<basis> <unsere> <ihre>", Merge, {}, kThreeFiles},
};

// kReads is what makes OnlyReadsStore answer true for serve; the false before it leaves the word
// visible in listings.
constexpr AppCommand kWebWords[] = {
    {"serve", "[addr]", Serve, {}, {}, false, Access::kReads},
};

Status RunRow(const AppCommand& command, Invocation& invocation) {
  return RunCommand(command, invocation);
}

// Overload resolution on the row's type picks this one for capability tables. It narrows the
// invocation to a store context, so those commands never see the configuration, and it needs a
// non-null db.
Status RunRow(const store::Command& command, Invocation& invocation) {
  store::CommandContext context{*invocation.db, invocation.args, invocation.in, invocation.out,
                                invocation.err};
  return RunCommand(command, context);
}

}  // namespace

std::span<const AppCommand> StorelessWords() { return kStorelessWords; }
std::span<const AppCommand> SchemaWords() { return kSchemaWords; }
std::span<const AppCommand> ConfiglessWords() { return kConfiglessWords; }
std::span<const AppCommand> WebWords() { return kWebWords; }

bool OnlyReadsStore(std::string_view word, Words args) {
  // Empty means no table has matched yet, which differs from a match that writes; an unknown word
  // ends as false.
  std::optional<bool> reads;
  ForEachTable([&](auto table) {
    if (reads) return;
    if (const auto* command = FindWord(table, word)) reads = OnlyReads(*command, args);
  });
  return reads.value_or(false);
}

bool IsStoreWord(std::string_view word) {
  // ForEachTable visits these two tables as well, so their words must be ruled out first: "merge"
  // stops here, while "init" goes on and is found among the schema words.
  if (FindWord(StorelessWords(), word) != nullptr) return false;
  if (FindWord(ConfiglessWords(), word) != nullptr) return false;
  bool found = false;
  ForEachTable([&](auto table) { found = found || FindWord(table, word) != nullptr; });
  return found;
}

Status RunStoreWord(Invocation& invocation) {
  std::optional<Status> result;
  ForEachTable([&](auto table) {
    // The visit cannot be cut short, so this guard keeps a word present in two tables from running
    // twice; the first table wins, even if its command failed.
    if (result) return;
    if (const auto* command = FindWord(table, invocation.word))
      result = RunRow(*command, invocation);
  });
  return result ? *result : Status::Error("unbekannt: " + std::string(invocation.word));
}

}  // namespace korvane::app
