// The bash completion (completion/korvane.bash) driven as bash drives it:
// COMP_WORDS and COMP_CWORD set, the function called, COMPREPLY read, with
// the words taken from the program's tables. Names come from the store only
// when the configured store file exists; completing never creates, migrates
// or otherwise touches a store.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/commands.h"
#include "cli/command.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

const std::string kScript = std::string(KORVANE_SOURCE_DIR) + "/completion/korvane.bash";

// COMPREPLY for the words of a command line, the last one being completed,
// with korvane found on PATH as the just-built binary.
std::vector<std::string> Complete(const std::string& cwd, const std::vector<std::string>& words,
                                  EnvChanges env = {}) {
  RunOptions options;
  options.cwd = cwd;
  options.program = "/bin/bash";
  const char* path = std::getenv("PATH");
  const bool has_path =
      std::any_of(env.begin(), env.end(), [](const auto& e) { return e.first == "PATH"; });
  if (!has_path) {
    env.emplace_back("PATH",
                     std::string(KORVANE_BUILD_DIR) + ":" + (path ? path : "/usr/bin:/bin"));
  }
  options.env = env;
  std::vector<std::string> args = {
      "--norc",
      "--noprofile",
      "-c",
      "source \"$1\" || exit 3; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1));"
      " _korvane || exit 4; for w in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$w\"; done",
      "bash",
      kScript,
      "korvane"};
  args.insert(args.end(), words.begin(), words.end());
  CliResult r = RunKorvane(args, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> reply;
  size_t start = 0;
  for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
    reply.push_back(r.out.substr(start, end - start));
  }
  return reply;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename());
  }
  return names;
}

struct Case {
  std::vector<std::string> words;  // after "korvane"; the last is being completed
  std::vector<std::string> reply;
};

using Reply = std::vector<std::string>;

// Words that need no store: the same in any folder.
TEST(CompletionTest, OffersCommandSubcommandAndValueWords) {
  const Case cases[] = {
      {{""},
       {"version", "hilfe",      "init",        "migrate",    "speicher", "host",       "hosts",
        "secret",  "hersteller", "lieferant",   "verkaeufer", "ansible",  "ssh-config", "artikel",
        "lager",   "deploy",     "gruppen",     "gruppe",     "vorgang",  "export",     "import",
        "sync",    "merge",      "aenderungen", "abgleich",   "software", "faellig",    "serve"}},
      {{"ve"}, {"version", "verkaeufer"}},
      {{"-"}, {"-v", "--version"}},
      {{"Host"}, {}},
      {{"host", ""}, {"list", "add", "show", "set", "rm", "var", "gruppe", "einlesen"}},
      {{"gruppe", ""}, {"var"}},
      {{"secret", "r"}, {"rm", "rotiert"}},
      {{"lieferant", ""}, {"list", "add", "rm", "set"}},
      {{"vorgang", ""}, {"list", "show", "add", "status", "position", "rm", "buchen"}},
      {{"host", "add", "web01", ""}, {"amd64", "arm64", "aarch64"}},
      {{"host", "add", "web01", "ar"}, {"arm64"}},
      {{"host", "add", "web01", "amd64", ""}, {}},
      {{"host", "set", "web01", ""},
       {"name", "arch", "os", "rolle", "vpn_ip", "public_ip", "kommentar"}},
      {{"host", "set", "web01", "arch", "aa"}, {"aarch64"}},
      {{"host", "set", "web01", "os", ""}, {}},
      {{"secret", "set", "web01", "postgres", "app", ""}, {"speicher", "zweck", "kommentar"}},
      {{"verkaeufer", "set", "Shop", ""}, {"name", "kommentar"}},
      {{"vorgang", "status", "ab12", ""}, {"laufend", "erfolg", "fehler"}},
      {{"vorgang", "position", "ab12", "1", ""}, {"offen", "ok"}},
      {{"vorgang", "position", "ab12", ""}, {}},
      {{"export", ""}, {}},
      {{"serve", ""}, {}},
      // Words that stand anywhere after a listing's words.
      {{"hosts", ""}, {"--json", "--csv", "--stillgelegte"}},
      {{"hosts", "rolle=web", "--j"}, {"--json"}},
      {{"hosts", "--c"}, {"--csv"}},
      {{"host", "list", ""}, {"--json", "--csv", "--stillgelegte"}},
      {{"host", "show", "web01", ""}, {"--json"}},
      {{"vorgang", "list", "--json", ""},
       {"--json", "--csv", "--alle", "--stillgelegte", "--lang"}},
      {{"lieferant", "list", "--"}, {"--json", "--csv", "--stillgelegte"}},
      {{"secret", "list", ""}, {"--json", "--csv", "--stillgelegte"}},
      {{"secret", "list", "--s"}, {"--stillgelegte"}},
      {{"aenderungen", ""}, {"--json", "--csv"}},
      {{"gruppen", ""}, {"--json", "--csv"}},
      {{"artikel", "list", ""}, {"--json", "--csv", "--stillgelegte"}},
      {{"deploy", "list", "aktion=a*", "--s"}, {"--stillgelegte"}},
      {{"host", "einlesen", ""},
       {"--ansible", "--csv", "--ssh-config", "--arch", "--os", "--rolle-aus", "--probelauf"}},
      {{"host", "einlesen", "--csv", "f.csv", "--p"}, {"--probelauf"}},
      {{"host", "add", "web01", "amd64", "--"}, {}},
      {{"ansible", ""}, {"--list", "--host"}},
      {{"ssh-config", ""}, {}},
      {{"artikel", "set", "openssl", "3.0.2", ""},
       {"dienst", "version", "art", "hersteller", "lieferant", "lizenz_typ", "gueltig_bis",
        "kommentar"}},
      {{"artikel", "show", "openssl", "3.0.2", "--"}, {"--json"}},
      {{"deploy", "set", "apt", ""}, {"aktion", "beschreibung"}},
      {{"lager", "add", "openssl", "3.0.2", "datei", "x.deb", "--"},
       {"--daten", "--hash", "--groesse"}},
      {{"lager", "list", ""}, {"--json", "--csv", "--stillgelegte"}},
      {{"software", "web01", "--"}, {"--json", "--unter", "--csv"}},
      {{"faellig", "--"}, {"--json", "--tage", "--rotation"}},
      {{"vorgang", "buchen", ""}, {"install", "update", "reconfig", "rechnung"}},
      {{"vorgang", "buchen", "update", "openssl", "web01", "--v"}, {"--von", "--verkaeufer"}},
  };
  TempDir empty;
  for (const Case& c : cases) {
    SCOPED_TRACE("korvane " + ::testing::PrintToString(c.words));
    EXPECT_EQ(Complete(empty.path(), c.words), c.reply);
  }
  EXPECT_EQ(Entries(empty.path()), Reply{});
}

// "hilfe" takes a command word, then one of its subcommand words.
TEST(CompletionTest, OffersTheWordsHelpTakes) {
  TempDir empty;
  EXPECT_EQ(Complete(empty.path(), {"hilfe", "ho"}), (Reply{"host", "hosts"}));
  EXPECT_EQ(Complete(empty.path(), {"hilfe", "--"}), Reply{"--version"});
  EXPECT_EQ(Complete(empty.path(), {"hilfe", "secret", "r"}), (Reply{"rm", "rotiert"}));
  EXPECT_EQ(Complete(empty.path(), {"hilfe", "export", ""}), Reply{});
  EXPECT_EQ(Complete(empty.path(), {"hilfe", "Host", ""}), Reply{});
  EXPECT_EQ(Complete(empty.path(), {"hilfe", "host", "add", ""}), Reply{});
  EXPECT_EQ(Entries(empty.path()), Reply{});
}

// The command words the entry routes, from its tables: every visible word
// with its subcommand words, and the hidden ones apart.
struct RoutedWords {
  std::vector<std::string> commands;
  std::map<std::string, std::vector<std::string>> subwords;  // by command word
  std::set<std::string> hidden;
};

RoutedWords Routed() {
  RoutedWords routed;
  app::ForEachTable([&](auto table) {
    for (const auto& command : table) {
      if (command.hidden) {
        routed.hidden.insert(std::string(command.word));
        continue;
      }
      routed.commands.emplace_back(command.word);
      for (const auto& sub : command.subcommands)
        routed.subwords[std::string(command.word)].emplace_back(sub.word);
    }
  });
  return routed;
}

// A word the program routes but the completion does not know is a word
// nobody finds by Tab: every command and subcommand word of the entry's
// tables must be offered (the dash forms once a dash is typed). Only the
// completion's own word is hidden.
TEST(CompletionTest, OffersEveryWordTheProgramRoutes) {
  const RoutedWords routed = Routed();
  ASSERT_GE(routed.commands.size(), 10u);
  ASSERT_GE(routed.subwords.size(), 6u);
  EXPECT_EQ(routed.hidden, std::set<std::string>{"__complete"});

  TempDir empty;
  std::vector<std::string> offered = Complete(empty.path(), {""});
  for (const std::string& word : Complete(empty.path(), {"-"})) offered.push_back(word);
  for (const std::string& command : routed.commands) {
    EXPECT_NE(std::find(offered.begin(), offered.end(), command), offered.end()) << command;
  }
  for (const auto& [command, words] : routed.subwords) {
    EXPECT_EQ(Complete(empty.path(), {command, ""}), words) << command;
  }
  EXPECT_EQ(Entries(empty.path()), Reply{});
}

// The command lines that complete a stored value: each argument that a table
// offers values of the store for, the earlier arguments filled in.
std::vector<std::vector<std::string>> StoredPositions() {
  std::vector<std::vector<std::string>> lines;
  auto add = [&](std::vector<std::string> line, std::span<const cli::Offer> offers) {
    for (const cli::Offer& offer : offers) {
      if (offer.source == cli::OfferSource::kStored) {
        lines.push_back(line);
        lines.back().push_back("");
      }
      line.push_back("x");
    }
  };
  app::ForEachTable([&](auto table) {
    for (const auto& command : table) {
      add({std::string(command.word)}, command.offers);
      for (const auto& sub : command.subcommands)
        add({std::string(command.word), std::string(sub.word)}, sub.offers);
    }
  });
  return lines;
}

// The program is asked at every word, also where no store can be: asking it
// must create none. At each position that offers stored values, in an empty
// folder, whether the store is the default, KORVANE_DB's or config.json's:
// nothing is offered and no file appears.
TEST(CompletionTest, CreatesNoStoreWhereNoneIs) {
  const std::vector<std::vector<std::string>> lines = StoredPositions();
  ASSERT_GE(lines.size(), 15u);
  for (const auto& words : lines) {
    SCOPED_TRACE("korvane " + ::testing::PrintToString(words));
    TempDir folder;
    EXPECT_EQ(Complete(folder.path(), words), Reply{});
    EXPECT_EQ(Complete(folder.path(), words, {{"KORVANE_DB", folder / "fleet.db"}}), Reply{});
    WriteFile(folder / "config.json", "{\"dbPfad\": \"fleet.db\"}");
    EXPECT_EQ(Complete(folder.path(), words), Reply{});
    EXPECT_EQ(Entries(folder.path()), Reply{"config.json"});
  }
}

class StoredCompletionTest : public CliTest {
 protected:
  void SetUp() override {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"host", "add", "web01", "amd64", "debian12"},
             {"host", "add", "db 02", "arm64", "debian12"},
             {"host", "add", "alt", "arm64", "debian12"},
             {"host", "rm", "alt"},
             {"secret", "add", "web01", "postgres", "app", "vault:a"},
             {"secret", "add", "web01", "postgres", "old", "vault:b"},
             {"secret", "rm", "web01", "postgres", "old"},
             {"secret", "add", "db 02", "mysql", "root", "vault:c"},
             {"secret", "add", "", "backup", "key", "vault:d"},
             {"hersteller", "add", "ACME"},
             {"hersteller", "add", "Gone"},
             {"hersteller", "rm", "Gone"},
             {"lieferant", "add", "Müller GmbH"},
             {"artikel", "add", "openssl", "3.0.2", "paket"},
             {"artikel", "add", "openssl", "3.0.13", "paket"},
             {"artikel", "add", "nginx", "1.26", "paket"},
             {"artikel", "rm", "nginx", "1.26"},
             {"artikel", "add", "apache httpd", "2.4", "paket"},
             {"deploy", "add", "apt upgrade"},
         }) {
      CliResult r = Run(args);
      ASSERT_EQ(r.status, 0) << r.err;
    }
    CliResult booked = Run({"vorgang", "add"}, R"({"typ":"install","dienst":"x","admin":"a"})");
    ASSERT_EQ(booked.status, 0) << booked.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(booked.out, match, std::regex("([0-9a-f]{12})")));
    vorgang_ = match[1];
  }
  std::string vorgang_;
};

TEST_F(StoredCompletionTest, OffersLiveNamesOfTheStore) {
  const Case cases[] = {
      {{"host", "show", ""}, {"db\\ 02", "web01"}},
      {{"host", "rm", "w"}, {"web01"}},
      {{"host", "set", "d"}, {"db\\ 02"}},
      {{"host", "show", "db\\ "}, {"db\\ 02"}},
      {{"host", "show", "x"}, {}},
      {{"secret", "add", ""}, {"db\\ 02", "web01"}},
      {{"secret", "rm", "web01", ""}, {"postgres"}},
      {{"secret", "rotiert", "web01", "postgres", ""}, {"app"}},
      {{"secret", "set", "\"db 02\"", "mysql", ""}, {"root"}},
      {{"secret", "rm", "'db 02'", ""}, {"mysql"}},
      {{"secret", "rm", "\"\"", ""}, {"backup"}},
      {{"secret", "rm", "\"\"", "backup", ""}, {"key"}},
      {{"secret", "rm", "nohost", ""}, {}},
      {{"hersteller", "rm", ""}, {"ACME"}},
      {{"lieferant", "set", "M"}, {"Müller\\ GmbH"}},
      {{"verkaeufer", "rm", ""}, {}},
      {{"vorgang", "show", ""}, {vorgang_}},
      {{"vorgang", "rm", vorgang_.substr(0, 3)}, {vorgang_}},
      {{"sync", "korv"}, {"korvane.db"}},
      {{"merge", "korv"}, {"korvane.db"}},
      {{"merge", "a", "b", "korv"}, {"korvane.db"}},
      {{"merge", "a", "b", "c", "korv"}, {}},
      {{"artikel", "show", ""}, {"apache\\ httpd", "openssl"}},
      {{"artikel", "rm", "openssl", ""}, {"3.0.13", "3.0.2"}},
      {{"artikel", "set", "'apache httpd'", ""}, {"2.4"}},
      {{"artikel", "add", "x", "1", "paket", ""}, {"ACME"}},
      {{"artikel", "add", "x", "1", "paket", "ACME", "M"}, {"Müller\\ GmbH"}},
      {{"lager", "add", "o"}, {"openssl"}},
      {{"lager", "add", "openssl", "3.0.2", "datei", "korv"}, {"korvane.db"}},
      {{"lager", "pruefen", "korv"}, {"korvane.db"}},
      {{"lager", "rm", ""}, {}},
      {{"deploy", "rm", ""}, {"apt\\ upgrade"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("korvane " + ::testing::PrintToString(c.words));
    EXPECT_EQ(Complete(dir_.path(), c.words), c.reply);
  }
}

// Groups and keys: a store without them offers none; then the stored ones.
TEST_F(StoredCompletionTest, OffersGroupsAndVariableKeys) {
  EXPECT_EQ(Complete(dir_.path(), {"gruppe", "var", ""}), Reply{});
  EXPECT_EQ(Complete(dir_.path(), {"host", "gruppe", "web01", ""}), Reply{});
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"host", "var", "web01", "ansible_user=deploy"},
           {"host", "var", "db 02", "ansible_port=22", "rack=R1", "rack="},
           {"host", "gruppe", "web01", "+web"},
           {"host", "gruppe", "db 02", "+db"},
           {"gruppe", "var", "monitoring", "interval=60"},
       }) {
    CliResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const Case cases[] = {
      {{"gruppe", "var", ""}, {"db", "monitoring", "web"}},
      {{"gruppe", "var", "web", ""}, {"interval="}},
      {{"host", "var", "web01", ""}, {"ansible_port=", "ansible_user="}},
      {{"host", "gruppe", "web01", ""}, {"+db", "+monitoring", "+web", "-web"}},
      {{"host", "gruppe", "web01", "-"}, {"-web"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("korvane " + ::testing::PrintToString(c.words));
    EXPECT_EQ(Complete(dir_.path(), c.words), c.reply);
  }
}

// The store the configuration names: KORVANE_DB over config.json's dbPfad
// over korvane.db. Where that file is missing nothing is listed and nothing
// is created, even beside another store.
TEST_F(StoredCompletionTest, ReadsOnlyTheConfiguredStoreAndOnlyWhenItExists) {
  const std::vector<std::string> words = {"host", "show", ""};
  const Reply names = {"db\\ 02", "web01"};

  TempDir empty;
  for (const auto& w : std::vector<std::vector<std::string>>{words,
                                                             {"secret", "rm", ""},
                                                             {"secret", "rm", "web01", ""},
                                                             {"hersteller", "rm", ""},
                                                             {"vorgang", "show", ""}}) {
    EXPECT_EQ(Complete(empty.path(), w), Reply{});
  }
  EXPECT_EQ(Entries(empty.path()), Reply{}) << "completing in an empty folder left files";

  TempDir other;
  WriteFile(other / "config.json", "{\"dbPfad\": \"fleet.db\"}");
  EXPECT_EQ(Complete(other.path(), words), Reply{});
  WriteFile(other / "config.json", "{\"DBPFAD\": \"" + db() + "\"}");
  EXPECT_EQ(Complete(other.path(), words), names);
  EXPECT_EQ(Complete(other.path(), words, {{"KORVANE_DB", other / "missing.db"}}), Reply{});
  EXPECT_EQ(Complete(empty.path(), words, {{"KORVANE_DB", db()}}), names);
  EXPECT_FALSE(FileExists(other / "fleet.db"));
  EXPECT_FALSE(FileExists(other / "missing.db"));
  EXPECT_EQ(Entries(empty.path()), Reply{});

  // Neither a malformed configuration nor a URI that asks for creation opens one.
  WriteFile(other / "config.json", "{\"dbPfad\": ");
  EXPECT_EQ(Complete(other.path(), words), Reply{});
  EXPECT_EQ(Complete(empty.path(), words, {{"KORVANE_DB", "file:made.db?mode=rwc"}}), Reply{});
  EXPECT_EQ(Entries(empty.path()), Reply{});
}

// A store file is read, never written: no migration of an empty or foreign
// file, no write-ahead log files left beside a store.
TEST_F(StoredCompletionTest, LeavesAStoreFileAsItWas) {
  const std::string before = ReadFile(db());
  EXPECT_EQ(Complete(dir_.path(), {"host", "show", ""}), (Reply{"db\\ 02", "web01"}));
  EXPECT_EQ(ReadFile(db()), before);
  EXPECT_EQ(Entries(dir_.path()), Reply{"korvane.db"});

  TempDir blank;
  WriteFile(blank / "korvane.db", "");
  EXPECT_EQ(Complete(blank.path(), {"host", "show", ""}), Reply{});
  EXPECT_EQ(ReadFile(blank / "korvane.db"), "");
  EXPECT_EQ(Entries(blank.path()), Reply{"korvane.db"});
}

}  // namespace
}  // namespace korvane::test
