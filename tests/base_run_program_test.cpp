// Running another program: its standard output taken whole, its failures
// named, and the environment it gets.
#include "base/run_program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Starts real programs such as printf, sh and env and checks the text they print, the message when
// they fail, and the environment they see. The tests need these programs to be installed.
TEST(RunProgram, TakesStandardOutputAndNamesFailures) {
  struct Case {
    std::vector<std::string> argv;
    std::string out;    // when it succeeds
    std::string error;  // else
  };
  // An empty `error` marks a case that must succeed. The 200000 bytes only arrive if the output is
  // read while the program still runs, since it would otherwise block on a full pipe.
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
    auto out = RunProgram(c.argv);
    if (c.error.empty()) {
      ASSERT_TRUE(out) << out.error().message();
      EXPECT_EQ(*out, c.out);
    } else {
      ASSERT_FALSE(out);
      EXPECT_EQ(out.error().message(), c.error);
    }
  }
}

TEST(RunProgram, SettingsAddToAndReplaceTheEnvironment) {
  ::setenv("KORVANE_TEST_KEPT", "kept", 1);
  ::setenv("KORVANE_TEST", "short", 1);  // a prefix of a setting's name
  ::setenv("KORVANE_TEST_SET", "ours", 1);
  ::setenv("KORVANE_TEST_SET_LONGER", "longer", 1);
  // The two settings replace one variable and add another; the other three must come through
  // unchanged, including those whose names are shorter or longer than the replaced one.
  auto out = RunProgram({"sh", "-c",
                         "echo $KORVANE_TEST $KORVANE_TEST_KEPT $KORVANE_TEST_SET "
                         "$KORVANE_TEST_SET_LONGER $KORVANE_TEST_NEW"},
                        {"KORVANE_TEST_SET=theirs", "KORVANE_TEST_NEW=new"});
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, "short kept theirs longer new\n");
  // Lists the environment entry by entry, where a shell variable would show just one value.
  auto env = RunProgram({"env"}, {"KORVANE_TEST_SET=theirs"});
  ASSERT_TRUE(env) << env.error().message();
  EXPECT_EQ(env->find("KORVANE_TEST_SET=ours"), std::string::npos);
  // The first and the last occurrence coincide, so the setting is not there twice.
  EXPECT_EQ(env->find("KORVANE_TEST_SET=theirs"), env->rfind("KORVANE_TEST_SET=theirs"));
}

}  // namespace
}  // namespace korvane
