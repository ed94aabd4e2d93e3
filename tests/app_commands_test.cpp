// The tables of the command words against what the rest of the program
// expects of them: a row's argument count is the number of required words
// its synopsis names, so a handler never reads a word the router let
// through as missing; every row says what it does for "hilfe"; and every
// offer of the completion has an argument to stand for and, for stored
// values, a lookup that exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/completion.h"
#include "cli/command.h"

namespace korvane::test {
namespace {

// A row of the entry's tables with its command's row for a subcommand.
struct Line {
  const cli::Command* parent;  // null for a command
  const cli::Command* row;
};

std::vector<Line> AllLines() {
  std::vector<Line> lines;
  app::ForEachTable([&](cli::CommandTable table) {
    for (const cli::Command& command : table) {
      lines.push_back({nullptr, &command});
      for (const cli::Command& sub : command.subcommands) lines.push_back({&command, &sub});
    }
  });
  return lines;
}

std::string Path(const Line& line) {
  return (line.parent ? std::string(line.parent->word) + " " : "") + std::string(line.row->word);
}

// The words of a synopsis; "--list | --host <name>" has four.
std::vector<std::string_view> SynopsisWords(std::string_view synopsis) {
  std::vector<std::string_view> words;
  for (size_t start = 0; start < synopsis.size();) {
    size_t end = synopsis.find(' ', start);
    if (end == std::string_view::npos) end = synopsis.size();
    words.push_back(synopsis.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// A synopsis of alternatives ("--list | --host <name>") leaves its checks to
// the handler; every other one names its required words first, in <>.
TEST(CommandTables, ArgumentCountsAreTheSynopsisRequiredWords) {
  size_t checked = 0;
  for (const Line& line : AllLines()) {
    SCOPED_TRACE(Path(line));
    if (line.row->run == nullptr) {
      EXPECT_EQ(line.row->min_args, 0u);
      continue;
    }
    const std::vector<std::string_view> words = SynopsisWords(line.row->synopsis);
    if (std::find(words.begin(), words.end(), "|") != words.end()) continue;
    size_t required = 0;
    while (required < words.size() && words[required].starts_with('<')) ++required;
    for (size_t i = required; i < words.size(); ++i) {
      EXPECT_FALSE(words[i].starts_with('<')) << "a required word after an optional one";
    }
    EXPECT_EQ(line.row->min_args, required);
    ++checked;
  }
  EXPECT_GE(checked, 25u);
}

TEST(CommandTables, EveryRowIsDescribed) {
  for (const Line& line : AllLines()) {
    SCOPED_TRACE(Path(line));
    EXPECT_FALSE(line.row->description.empty());
    EXPECT_EQ(line.row->description.find('\n'), std::string_view::npos);
    EXPECT_TRUE(line.row->run != nullptr || !line.row->subcommands.empty());
    for (const cli::Command& sub : line.row->subcommands) EXPECT_TRUE(sub.subcommands.empty());
  }
}

// Each offer stands for an argument of the synopsis, and a lookup of stored
// values that a table names exists in the completion (which fails on an
// unknown one before it looks for a store).
TEST(CommandTables, OffersFitTheSynopsisAndTheirLookupsExist) {
  cli::Config config;
  config.db_pfad = "/nonexistent/korvane.db";
  StringInStream in("");
  size_t stored = 0;
  for (const Line& line : AllLines()) {
    SCOPED_TRACE(Path(line));
    EXPECT_LE(line.row->offers.size(), SynopsisWords(line.row->synopsis).size());
    if (!line.row->subcommands.empty()) {
      EXPECT_TRUE(line.row->offers.empty());
    }
    for (size_t i = 0; i < line.row->offers.size(); ++i) {
      if (line.row->offers[i].source != cli::OfferSource::kStored) continue;
      ++stored;
      std::vector<std::string> words = {std::to_string(1 + (line.parent ? 2 : 1) + i)};
      if (line.parent) words.emplace_back(line.parent->word);
      words.emplace_back(line.row->word);
      words.resize(words.size() + i + 1, "x");
      StringOutStream out, err;
      cli::Context context{config, words, in, out, err};
      Status status = cli::RunCommand(*app::FindCommand(app::kCompleteWord), context);
      EXPECT_TRUE(status.ok()) << line.row->offers[i].lookup << ": " << status.message();
      EXPECT_EQ(out.text(), status.ok() ? "words\n" : "");
    }
  }
  EXPECT_GE(stored, 15u);
}

}  // namespace
}  // namespace korvane::test
