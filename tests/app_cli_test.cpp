// The entry through the built binary: usage, version, configuration
// precedence, store creation and migration, and error reporting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "support/cli.h"

namespace korvane::test {
namespace {

// Runs the program as a child process, then checks its exit status and streams, and in many tests
// the store file it left behind. Status 0 goes with success, 1 with an error message and 2 with
// this usage text. The text is compared whole with standard error, so a changed word, space or
// line break in the program's usage has to be made here as well. The escaped bytes are the UTF-8
// form of an en dash.
const char kUsage[] =
    "korvane (vessa) \xe2\x80\x93 usage:\n"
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

using Entry = CliTest;

// The config file is broken on purpose: status 2 instead of 1 shows that a call without a word
// ends before a bad config can be reported.
TEST_F(Entry, NoWordPrintsUsageAndTouchesNothing) {
  WriteFile(dir_ / "config.json", "not json");
  CliResult r = Run({});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kUsage);
  EXPECT_FALSE(FileExists(db()));
}

// A word the tables do not hold is looked at only after the store is
// opened and migrated, as for every word that needs one: a help option, a
// word in other letter case or a misspelt one gets the usage text with
// status 2, and the store exists then with both schema files recorded.
TEST_F(Entry, UnknownWordsMigrateTheStoreThenPrintUsage) {
  // The empty string is a word that was given, so unlike a call with no word at all it goes
  // through the store first.
  for (const char* word : {"--help", "Hersteller", "Init", "hostx", "", "__completex"}) {
    // Without the removal, the rows recorded for the previous word would satisfy the check below
    // even if this word migrated nothing. In the first round there is no file yet, and the failed
    // removal does not matter.
    std::remove(db().c_str());
    CliResult r = Run({word});
    EXPECT_EQ(r.status, 2) << word;
    EXPECT_EQ(r.out, "") << word;
    EXPECT_EQ(r.err, kUsage) << word;
    EXPECT_EQ(SqlText(db(), "SELECT name FROM _migrations ORDER BY name"),
              "schema/0001-init.sql|\nschema/0002-geaendert-trigger.sql|\n")
        << word;
  }
  // The same holds with a second word after the unknown one and with the store path taken from the
  // environment.
  RunOptions options;
  options.cwd = dir_.path();
  options.env.push_back({"KORVANE_DB", dir_ / "fleet.db"});
  EXPECT_EQ(RunKorvane({"hostx", "list"}, options).status, 2);
  EXPECT_EQ(SqlValue(dir_ / "fleet.db", "SELECT count(*) FROM _migrations"), "2");
}

// Opening or migrating the store fails before the word is looked at: the
// error, status 1, and no usage text.
TEST_F(Entry, UnknownWordsReportAStoreFailureFirst) {
  RunOptions options;
  options.cwd = dir_.path();
  options.env.push_back({"KORVANE_DB", "missing/k.db"});
  CliResult r = RunKorvane({"--help"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fehler: missing/k.db: der Ordner fehlt\n");

  // This path can be opened, but 4096 letters carry no SQLite header, so the failure comes from
  // SQLite itself as code 26. The last check shows that the foreign file keeps its bytes.
  WriteFile(db(), std::string(4096, 'x'));
  r = Run({"hostx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fehler: file is not a database (26)\n");
  EXPECT_EQ(ReadFile(db()), std::string(4096, 'x'));
}

// Words after the version word are ignored. One look for the store after the loop covers all three
// spellings, since none of them may create it.
TEST_F(Entry, VersionNeedsNoStore) {
  for (const char* word : {"version", "-v", "--version"}) {
    CliResult r = Run({word, "extra"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "korvane vessa 0.1.0\n");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(FileExists(db()));
}

// The file is valid JSON with a value of the wrong type. The version needs no store, yet the
// config is still loaded before it is printed.
TEST_F(Entry, MalformedConfigFailsEvenForVersion) {
  WriteFile(dir_ / "config.json", R"({"dbPfad": 5})");
  CliResult r = Run({"version"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "config laden: config: \"dbPfad\": Text erwartet, Zahl gefunden\n");
}

// A directory in the file's place fails to read even for root, whom permission bits would not
// stop.
TEST_F(Entry, UnreadableConfigNamesTheFile) {
  ASSERT_EQ(::mkdir((dir_ / "config.json").c_str(), 0755), 0);
  CliResult r = Run({"init"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "config laden: config.json: Is a directory\n");
  EXPECT_FALSE(FileExists(db()));
}

// Both words apply only what is not yet recorded, so after the first run each reports 0 and the
// table still holds two rows.
TEST_F(Entry, InitThenMigrateReportAppliedFiles) {
  CliResult first = Run({"init", "ignored"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "init: 2 Migration(en) angewandt -> korvane.db\n");
  EXPECT_EQ(Run({"init"}).out, "init: 0 Migration(en) angewandt -> korvane.db\n");
  EXPECT_EQ(Run({"migrate"}).out, "migrate: 0 Migration(en) angewandt -> korvane.db\n");
  auto names = SqlQuery(db(), "SELECT name FROM _migrations ORDER BY name");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0][0], "schema/0001-init.sql");
  EXPECT_EQ(names[1][0], "schema/0002-geaendert-trigger.sql");
}

TEST_F(Entry, StorePathPrecedence) {
  // In env, nullopt leaves the variable out of the options, while an empty string sets it to
  // nothing; both must lead to the same path.
  struct Case {
    const char* name;
    std::string config;  // empty: no config.json
    std::optional<std::string> env;
    std::string expected_path;
  };
  // A non-empty variable wins over the config key, which wins over the default. The key matches in
  // any of the letter cases tried here, unknown keys are skipped, and a file holding just null
  // counts as an empty config.
  const Case cases[] = {
      {"default", "", std::nullopt, "korvane.db"},
      {"config", R"({"dbPfad":"conf.db"})", std::nullopt, "conf.db"},
      {"envWins", R"({"dbPfad":"conf.db"})", "env.db", "env.db"},
      {"emptyEnvIsUnset", R"({"dbPfad":"conf.db"})", "", "conf.db"},
      {"emptyEnvDefault", "", "", "korvane.db"},
      {"capitalKey", R"({"DBPFAD":"caps.db"})", std::nullopt, "caps.db"},
      {"unknownKeys", R"({"db":"x.db","webAddr":""})", std::nullopt, "korvane.db"},
      {"nullFile", "null", std::nullopt, "korvane.db"},
  };
  for (const Case& c : cases) {
    // A fresh directory per case keeps an earlier config.json or store away; with a store left
    // over, init would report 0 migrations instead of 2.
    TempDir dir;
    if (!c.config.empty()) WriteFile(dir / "config.json", c.config);
    RunOptions options;
    options.cwd = dir.path();
    if (c.env) options.env.push_back({"KORVANE_DB", *c.env});
    CliResult r = RunKorvane({"init"}, options);
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.out, "init: 2 Migration(en) angewandt -> " + c.expected_path + "\n") << c.name;
    EXPECT_TRUE(FileExists(dir / c.expected_path)) << c.name;
  }
}

TEST_F(Entry, StoreErrorsGoThroughMust) {
  WriteFile(dir_ / "text.db", std::string(4096, 'x'));
  ASSERT_EQ(::mkdir((dir_ / "folder.db").c_str(), 0755), 0);
  // The first two paths are refused with a message that names them; the third gets as far as
  // SQLite, whose message carries no path.
  const std::pair<std::string, std::string> cases[] = {
      {"missing/k.db", "fehler: missing/k.db: der Ordner fehlt\n"},
      {"folder.db", "fehler: folder.db: ist ein Ordner, keine Speicherdatei\n"},
      {"text.db", "fehler: file is not a database (26)\n"},
  };
  for (const auto& [path, expected] : cases) {
    RunOptions options;
    options.cwd = dir_.path();
    options.env.push_back({"KORVANE_DB", path});
    CliResult r = RunKorvane({"init"}, options);
    EXPECT_EQ(r.status, 1) << path;
    EXPECT_EQ(r.out, "") << path;
    EXPECT_EQ(r.err, expected) << path;
  }
  EXPECT_EQ(ReadFile(dir_ / "text.db"), std::string(4096, 'x'));
}

// Without the table of records both scripts count as new and run over tables that already exist.
// They therefore have to stay repeatable and must not drop or recreate a filled table.
TEST_F(Entry, MigrateRunsBothScriptsOverExistingTablesAndKeepsRows) {
  InitStore();
  SqlExec(db(),
          "INSERT INTO host (id,name,arch,os) VALUES ('h1','web','amd64','debian');"
          "DROP TABLE _migrations;");
  CliResult r = Run({"migrate"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "migrate: 2 Migration(en) angewandt -> korvane.db\n");
  EXPECT_EQ(SqlValue(db(), "SELECT name FROM host WHERE id='h1'"), "web");
}

// Scripts are matched by name, not by number: two rows are recorded here, as many as there are
// scripts, yet one is still applied. A recorded name the program does not know is neither counted
// nor an error.
TEST_F(Entry, OnlyTheMissingScriptRuns) {
  InitStore();
  SqlExec(db(),
          "DELETE FROM _migrations WHERE name='schema/0002-geaendert-trigger.sql';"
          "INSERT INTO _migrations(name) VALUES ('schema/9999-unknown.sql');");
  EXPECT_EQ(Run({"migrate"}).out, "migrate: 1 Migration(en) angewandt -> korvane.db\n");
}

// With hersteller present, a trigger on it can be made before the script stops at the missing
// lieferant, so finding no trigger afterwards points to a rollback of the whole script.
TEST_F(Entry, AFailingScriptIsRolledBackAndReported) {
  // The first script is recorded but its tables are gone: the triggers cannot be made.
  SqlExec(db(),
          "CREATE TABLE _migrations (name TEXT PRIMARY KEY, angewandt_am TEXT NOT NULL "
          "DEFAULT (datetime('now')));"
          "INSERT INTO _migrations(name) VALUES ('schema/0001-init.sql');"
          "CREATE TABLE hersteller (id TEXT PRIMARY KEY, geaendert_am TEXT);");
  CliResult r = Run({"migrate"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "fehler: migration schema/0002-geaendert-trigger.sql: SQL logic error: "
            "no such table: main.lieferant (1)\n");
  EXPECT_EQ(SqlValue(db(), "SELECT count(*) FROM sqlite_master WHERE type='trigger'"), "0");
  // The one row is the one inserted above: a failed script is not recorded, so the next migrate
  // tries it again.
  EXPECT_EQ(SqlValue(db(), "SELECT count(*) FROM _migrations"), "1");
}

}  // namespace
}  // namespace korvane::test
