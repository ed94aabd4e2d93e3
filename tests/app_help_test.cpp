// "korvane hilfe" through the built binary: every word the program routes
// is listed with its call and a description, one command with its
// subcommands or one subcommand alone, and no store or configuration is
// needed or touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli.h"

namespace korvane::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A call line of the listing: "korvane <word> ..." for a command,
// "  korvane <word> <subword> ..." for a subcommand, with its description on
// the line below it, indented four more blanks.
struct Call {
  std::string words;  // "host", "host add"
  std::string description;
};

std::vector<Call> Calls(const std::string& listing) {
  std::vector<Call> calls;
  const std::vector<std::string> lines = Lines(listing);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const size_t indent = lines[i].starts_with("korvane ")     ? 0
                          : lines[i].starts_with("  korvane ") ? 2
                                                               : std::string::npos;
    if (indent == std::string::npos) continue;
    std::istringstream in(lines[i].substr(indent + 8));
    std::string first, second;
    in >> first >> second;
    if (first == "(vessa)") continue;  // the title
    const std::string& next = lines[i + 1];
    const std::string lead(indent + 4, ' ');
    EXPECT_TRUE(next.starts_with(lead) && next.size() > lead.size() && next[lead.size()] != ' ')
        << lines[i] << " is not followed by its description: " << next;
    calls.push_back({indent == 0 ? first : first + " " + second, next.substr(lead.size())});
  }
  return calls;
}

class Help : public CliTest {};

// Each line of "__complete --list" ("host", "host add") is a call of the
// listing, with a description indented below it; none is listed twice.
TEST_F(Help, ListsEveryRoutedWordWithADescription) {
  CliResult listed = Run({"__complete", "--list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  CliResult help = Run({"hilfe"});
  ASSERT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.err, "");
  std::set<std::string> described;
  for (const Call& call : Calls(help.out)) {
    EXPECT_TRUE(described.insert(call.words).second) << call.words << " listed twice";
  }
  const std::vector<std::string> words = Lines(listed.out);
  ASSERT_GE(words.size(), 40u);
  for (const std::string& word : words) EXPECT_TRUE(described.contains(word)) << word;
  EXPECT_EQ(described.size(), words.size());
  EXPECT_FALSE(described.contains("__complete"));
}

TEST_F(Help, ShowsOneCommandOrOneSubcommand) {
  CliResult host = Run({"hilfe", "host"});
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_EQ(host.out.substr(0, host.out.find('\n', host.out.find('\n') + 1) + 1),
            "korvane host <unterbefehl>\n    die Hosts der Flotte\n");
  EXPECT_EQ(Calls(host.out).size(), 9u);

  CliResult add = Run({"hilfe", "host", "add", "ignored"});
  EXPECT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(add.out,
            "  korvane host add <name> <arch> <os> [rolle] [vpn_ip] [public_ip]\n"
            "      einen Host anlegen\n");

  CliResult show = Run({"hilfe", "vorgang", "list"});
  EXPECT_NE(show.out.find("korvane vorgang list [FELD=MUSTER]... [--json] [--csv] [--alle] "
                          "[--stillgelegte] [--lang]\n"),
            std::string::npos)
      << show.out;
  const std::pair<std::vector<std::string>, std::string> listings[] = {
      {{"hilfe", "artikel", "list"},
       "korvane artikel list [FELD=MUSTER]... [--json] [--csv] "
       "[--stillgelegte]\n"},
      {{"hilfe", "gruppen"}, "korvane gruppen [--json] [--csv]\n"},
      {{"hilfe", "aenderungen"}, "[FELD=MUSTER]... [--json] [--csv]\n"},
  };
  for (const auto& [words, line] : listings) {
    CliResult r = Run(words);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  }
}

// A word the synopsis already shows with its value is not added again;
// the others follow as they always do.
TEST_F(Help, NamesEachWordOnce) {
  CliResult software = Run({"hilfe", "software"});
  EXPECT_EQ(software.status, 0) << software.err;
  EXPECT_EQ(software.out,
            "korvane software [<host>] [FELD=MUSTER]... [--unter VERSION] [--json] [--csv]\n"
            "    was wo laeuft: je Host und Dienst die zuletzt installierte Version\n");
}

TEST_F(Help, RefusesWordsTheProgramDoesNotRoute) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"hilfe", "Host"}, "fehler: kein Befehl \"Host\" (\"korvane hilfe\" zeigt alle)\n"},
      {{"hilfe", "host", "del"},
       "fehler: kein Befehl \"host del\" (\"korvane hilfe\" zeigt alle)\n"},
      {{"hilfe", "sync", "x"}, "fehler: kein Befehl \"sync x\" (\"korvane hilfe\" zeigt alle)\n"},
  };
  for (const auto& [words, err] : cases) {
    CliResult r = Run(words);
    EXPECT_EQ(r.status, 1) << words[1];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, err);
  }
}

// Help works where nothing else would: no store is created, and a broken
// config.json or a store path in a missing folder do not matter.
TEST_F(Help, NeedsNeitherStoreNorConfiguration) {
  WriteFile(dir_ / "config.json", "{\"dbPfad\": 5");
  RunOptions options;
  options.cwd = dir_.path();
  options.env.push_back({"KORVANE_DB", "missing/k.db"});
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"hilfe"}, std::vector<std::string>{"hilfe", "serve"}}) {
    CliResult r = RunKorvane(words, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out, "");
  }
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    entries.push_back(entry.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"config.json"});
}

}  // namespace
}  // namespace korvane::test
