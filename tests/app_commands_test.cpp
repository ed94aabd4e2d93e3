// The tables of the command words against the code they describe: a word's
// argument synopsis is the one its usage message shows, and every offer of
// the completion has an argument to stand for and, for stored values, a
// lookup that exists.
#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "app/commands.h"
#include "app/completion.h"
#include "base/command_table.h"
#include "store/command.h"
#include "support/memory_store.h"

namespace korvane::test {
namespace {

// A command line of a capability's table: the command word and, for a
// subcommand, its word.
struct Line {
  const store::Command* command;
  std::string sub;  // empty: the command itself
  std::string synopsis;
  std::span<const Offer> offers;
};

std::vector<Line> CapabilityLines() {
  std::vector<Line> lines;
  app::ForEachTable([&]<class Table>(Table table) {
    if constexpr (std::is_same_v<Table, store::CommandTable>) {
      for (const store::Command& command : table) {
        lines.push_back({&command, "", std::string(command.synopsis), command.offers});
        for (const store::Subcommand& sub : command.subcommands) {
          lines.push_back({&command, std::string(sub.word), std::string(sub.synopsis), sub.offers});
        }
      }
    }
  });
  return lines;
}

std::string Path(const Line& line) {
  return std::string(line.command->word) + (line.sub.empty() ? "" : " " + line.sub);
}

void PrintTo(const Line& line, std::ostream* os) { *os << Path(line); }

std::string CaseName(const ::testing::TestParamInfo<Line>& info) {
  std::string name = Path(info.param);
  for (char& ch : name) {
    if (ch == ' ') ch = '_';
  }
  return name;
}

class RequiredArgumentsTest : public MemoryStoreTest, public ::testing::WithParamInterface<Line> {};

// A word whose synopsis starts with a required argument answers a call
// without arguments with "usage: <words> <synopsis>", so the table shows
// what the command itself asks for.
TEST_P(RequiredArgumentsTest, UsageShowsTheSynopsis) {
  const Line& line = GetParam();
  std::vector<std::string> args;
  if (!line.sub.empty()) args.push_back(line.sub);
  StringInStream in("");
  StringOutStream out, err;
  store::CommandContext context{db_, args, in, out, err};
  Status status = RunCommand(*line.command, context);
  EXPECT_EQ(status.message(), "usage: " + Path(line) + " " + line.synopsis);
  EXPECT_EQ(out.text(), "");
}

std::vector<Line> LinesWithRequiredArguments() {
  std::vector<Line> lines;
  for (const Line& line : CapabilityLines()) {
    if (line.synopsis.starts_with('<')) lines.push_back(line);
  }
  return lines;
}

INSTANTIATE_TEST_SUITE_P(Tables, RequiredArgumentsTest,
                         ::testing::ValuesIn(LinesWithRequiredArguments()), CaseName);

TEST(CommandTables, RequiredArgumentsCoverEveryCapability) {
  EXPECT_GE(LinesWithRequiredArguments().size(), 20u);
}

size_t ArgumentCount(std::string_view synopsis) {
  size_t count = 0;
  for (size_t start = 0; start < synopsis.size(); ++count) {
    size_t end = synopsis.find(' ', start);
    start = end == std::string_view::npos ? synopsis.size() : end + 1;
  }
  return count;
}

// Each offer stands for an argument of the synopsis, and a lookup of stored
// values that a table names exists in the completion (which fails on an
// unknown one before it looks for a store).
TEST(CommandTables, OffersFitTheSynopsisAndTheirLookupsExist) {
  app::Config config;
  config.db_pfad = "/nonexistent/korvane.db";
  size_t stored = 0;
  for (const Line& line : CapabilityLines()) {
    SCOPED_TRACE(Path(line));
    EXPECT_LE(line.offers.size(), ArgumentCount(line.synopsis));
    if (line.sub.empty() && !line.command->subcommands.empty()) {
      EXPECT_TRUE(line.offers.empty());
    }
    for (size_t i = 0; i < line.offers.size(); ++i) {
      if (line.offers[i].source != OfferSource::kStored) continue;
      ++stored;
      std::vector<std::string> words = {std::to_string(1 + (line.sub.empty() ? 1 : 2) + i),
                                        std::string(line.command->word)};
      if (!line.sub.empty()) words.push_back(line.sub);
      words.resize(words.size() + i + 1, "x");
      StringOutStream out;
      Status status = app::PrintCompletion(config, words, out);
      EXPECT_TRUE(status.ok()) << line.offers[i].lookup << ": " << status.message();
      EXPECT_EQ(out.text(), status.ok() ? "words\n" : "");
    }
  }
  EXPECT_GE(stored, 15u);
}

}  // namespace
}  // namespace korvane::test
