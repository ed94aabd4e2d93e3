// The router over a small table of rows: which handler runs with which
// words, the usage messages it builds from the rows, and what a line needs
// from the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command.h"

namespace korvane::test {
namespace {

// What the handler that ran was handed.
struct Ran {
  // Under a group this stays the group's word: "grp two a b" records "grp", not "two".
  std::string word;  // Context::word()
  // The words after the subcommand; "grp two a b c d" leaves all four, since min_args sets a lower
  // bound and no upper one.
  std::vector<std::string> args;
  std::string usage;  // Context::Usage() of the row that ran
};
// A handler receives only the Context, so Record leaves what it saw here for the test to read.
// RouterTest clears it before each run; otherwise a line whose handler must not run would be
// compared with the words of an earlier case.
Ran ran;

// Copies the words into strings of its own, since the test reads them after the context has done
// its work. The usage text is the message of the Status that Usage() returns.
Status Record(cli::Context& c) {
  ran = {std::string(c.word()), {c.args.begin(), c.args.end()}, c.Usage().message()};
  return Status();
}

// "none" has no synopsis, which is why its expected usage line ends in a blank: "usage: grp none
// ".
constexpr cli::Command kSub[] = {
    {.word = "two",
     .synopsis = "<a> <b> [c]",
     .min_args = 2,
     .needs = cli::Needs::kStoreToRead,
     .run = Record},
    {.word = "none", .needs = cli::Needs::kNothing, .run = Record},
};

// "grp" has no handler of its own, so a line without a known subcommand can only end in a message.
// "flat" names no needs, and the needs test below expects kStoreToWrite for it.
constexpr cli::Command kTable[] = {
    {.word = "grp", .synopsis = "<two | none>", .needs = cli::Needs::kConfig, .subcommands = kSub},
    {.word = "flat", .synopsis = "<x>", .min_args = 1, .run = Record},
};

struct Case {
  std::string name;
  std::vector<std::string> line;  // the command word first
  std::string error;              // empty: the handler ran
  Ran expected = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would print the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RouterTest : public ::testing::TestWithParam<Case> {};

TEST_P(RouterTest, RunsTheRowOrAnswersFromIt) {
  const Case& c = GetParam();
  ran = {};
  const cli::Config config;
  StringInStream in("");
  StringOutStream out, err;
  // Drops the command word, which FindWord looks up separately; a case's line must therefore hold
  // at least one word.
  const std::vector<std::string> args(c.line.begin() + 1, c.line.end());
  cli::Context context{config, args, in, out, err};
  const cli::Command* command = cli::FindWord(kTable, c.line[0]);
  // Stops here on an unknown word, because the pointer is dereferenced next.
  ASSERT_NE(command, nullptr);
  Status status = cli::RunCommand(*command, context);
  EXPECT_EQ(status.message(), c.error);
  EXPECT_EQ(ran.word, c.expected.word);
  EXPECT_EQ(ran.args, c.expected.args);
  EXPECT_EQ(ran.usage, c.expected.usage);
  // Usage and error texts come back in the Status; the router itself must write nothing to
  // standard output.
  EXPECT_EQ(out.text(), "");
}

// Empty words count towards min_args: {"grp", "two", "", ""} has the two words it needs and runs,
// while {"grp", "two", "a"} has one and gets the usage line.
INSTANTIATE_TEST_SUITE_P(
    Lines, RouterTest,
    ::testing::Values(
        Case{"groupWithoutSubcommand", {"grp"}, "usage: grp <two | none>"},
        Case{"unknownSubcommand", {"grp", "three", "x"}, "unbekannt: grp three"},
        Case{"subcommandLacksWords", {"grp", "two", "a"}, "usage: grp two <a> <b> [c]"},
        Case{"subcommandRuns",
             {"grp", "two", "a", "b", "c", "d"},
             "",
             {"grp", {"a", "b", "c", "d"}, "usage: grp two <a> <b> [c]"}},
        Case{"emptyWordsCount",
             {"grp", "two", "", ""},
             "",
             {"grp", {"", ""}, "usage: grp two <a> <b> [c]"}},
        Case{"subcommandWithoutArguments", {"grp", "none"}, "", {"grp", {}, "usage: grp none "}},
        Case{"commandLacksWords", {"flat"}, "usage: flat <x>"},
        Case{"commandRuns", {"flat", "v", "w"}, "", {"flat", {"v", "w"}, "usage: flat <x>"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A known subcommand's needs replace the group's, while no word or an unknown one falls back to
// the group's. For "flat" the word "two" is a plain argument and changes nothing.
TEST(Router, NeedsComeFromTheRowThatWouldRun) {
  const cli::Command& group = kTable[0];
  const cli::Command& flat = kTable[1];
  const std::vector<std::string> none, two = {"two"}, other = {"three"}, bare = {"none", "x"};
  EXPECT_EQ(cli::NeedsOf(group, none), cli::Needs::kConfig);
  EXPECT_EQ(cli::NeedsOf(group, other), cli::Needs::kConfig);
  EXPECT_EQ(cli::NeedsOf(group, two), cli::Needs::kStoreToRead);
  EXPECT_EQ(cli::NeedsOf(group, bare), cli::Needs::kNothing);
  EXPECT_EQ(cli::NeedsOf(flat, two), cli::Needs::kStoreToWrite);
  EXPECT_EQ(cli::FindWord(kTable, "Grp"), nullptr);
}

// The exit status a handler chooses reaches the caller's context through
// the subcommand it runs under; a row that does not run leaves it at 0.
TEST(Router, ExitStatusOfTheHandlerReachesTheCaller) {
  // Static storage is required: kGroup is constexpr and refers to this array, and the address of
  // an automatic variable is no constant expression.
  static constexpr cli::Command kFinding[] = {{.word = "find", .run = [](cli::Context& c) {
                                                 c.exit_status = 3;
                                                 return Status();
                                               }}};
  static constexpr cli::Command kGroup[] = {{.word = "grp", .subcommands = kFinding}};
  const cli::Config config;
  StringInStream in("");
  StringOutStream out, err;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"find"}, std::vector<std::string>{"lose"}}) {
    // A new context for each round, so that the 3 set by "find" cannot carry over into the round
    // of "lose", which must end at 0.
    cli::Context context{config, args, in, out, err};
    Status status = cli::RunCommand(kGroup[0], context);
    EXPECT_EQ(status.ok(), args[0] == "find") << status.message();
    EXPECT_EQ(context.exit_status, args[0] == "find" ? 3 : 0);
  }
}

}  // namespace
}  // namespace korvane::test
