// Running another program: its outputs taken whole, its failures named,
// and the environment it gets.
#include "base/program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

TEST(ProgramOutput, TakesStandardOutputAndNamesFailures) {
  struct Case {
    std::vector<std::string> argv;
    std::string out;    // when it succeeds
    std::string error;  // else
  };
  const std::vector<Case> cases = {
      {{"printf", "%s|", "a b", "c"}, "a b|c|", ""},
      {{"head", "-c", "200000", "/dev/zero"},
       std::string(200000, '\0'),
       ""},               // more than a pipe holds
      {{"cat"}, "", ""},  // standard input is empty
      {{"false"}, "", "false endete mit Status 1"},
      {{"sh", "-c", "kill -TERM $$"}, "", "sh endete durch Signal 15"},
      {{"korvane-no-such-program"}, "", "korvane-no-such-program nicht gefunden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.front());
    auto out = ProgramOutput(c.argv);
    if (c.error.empty()) {
      ASSERT_TRUE(out) << out.error().message();
      EXPECT_EQ(*out, c.out);
    } else {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error().message(), c.error);
    }
  }
}

TEST(ProgramOutput, SettingsAddToAndReplaceTheEnvironment) {
  ::setenv("KORVANE_TEST_KEPT", "kept", 1);
  ::setenv("KORVANE_TEST", "short", 1);  // a prefix of a setting's name
  ::setenv("KORVANE_TEST_SET", "ours", 1);
  ::setenv("KORVANE_TEST_SET_LONGER", "longer", 1);
  const std::string echo[] = {"sh", "-c",
                              "echo $KORVANE_TEST $KORVANE_TEST_KEPT $KORVANE_TEST_SET "
                              "$KORVANE_TEST_SET_LONGER $KORVANE_TEST_NEW"};
  const EnvSetting settings[] = {{"KORVANE_TEST_SET", "theirs"}, {"KORVANE_TEST_NEW", "new"}};
  auto out = ProgramOutput(echo, settings);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, "short kept theirs longer new\n");
  const std::string env_program[] = {"env"};
  const EnvSetting replaced[] = {{"KORVANE_TEST_SET", "theirs"}};
  auto env = ProgramOutput(env_program, replaced);
  ASSERT_TRUE(env) << env.error().message();
  EXPECT_EQ(env->find("KORVANE_TEST_SET=ours"), std::string::npos);
  EXPECT_EQ(env->find("KORVANE_TEST_SET=theirs"), env->rfind("KORVANE_TEST_SET=theirs"));
}

// Both outputs collected apart, or standard error left to ours; the status
// whatever it is, the signal apart from an exit status of 128 + n.
TEST(RunProgram, CollectsBothOutputsAndTheStatus) {
  struct Case {
    std::string script;
    ChildErrors errors;
    std::string out, err;
    int status, signal;
  };
  const std::vector<Case> cases = {
      {"echo out; echo err >&2; exit 3", ChildErrors::kCollect, "out\n", "err\n", 3, 0},
      {"head -c 200000 /dev/zero >&2; echo out", ChildErrors::kCollect, "out\n",
       std::string(200000, '\0'), 0, 0},  // more than a pipe holds on the other output
      {"echo out; echo err >&2", ChildErrors::kPassThrough, "out\n", "", 0, 0},
      {"exit 143", ChildErrors::kCollect, "", "", 143, 0},
      {"kill -TERM $$", ChildErrors::kCollect, "", "", 128 + 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string args[] = {"sh", "-c", c.script};
    auto ran = RunProgram(args, "", {}, c.errors);
    ASSERT_TRUE(ran) << ran.error().message();
    EXPECT_EQ(ran->out, c.out);
    EXPECT_EQ(ran->err, c.err);
    EXPECT_EQ(ran->status, c.status);
    EXPECT_EQ(ran->signal, c.signal);
  }
  const std::string missing[] = {"korvane-no-such-program"};
  auto failed = RunProgram(missing, "");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "korvane-no-such-program starten: No such file or directory");
}

}  // namespace
}  // namespace korvane
