// Debian's version order on the examples its own documentation and tools
// use: epochs, tildes, revisions, letters against other characters, numbers
// of different length. Each pair is checked both ways round.
#include "base/version_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace korvane {
namespace {

// Checks CompareVersions against a table of version pairs with the expected sign, and VersionLess
// by sorting a short list. Each row reaches the test body as a parameter and is compared in both
// directions, so the table needs to state a pair only once. The sort test stands apart from the
// table and shows that the order also works as the comparator of a standard algorithm.
struct OrderCase {
  const char* what;
  const char* a;
  const char* b;
  int expected;  // the sign of CompareVersions(a, b)
};

class VersionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrder, ComparesBothWaysRound) {
  const OrderCase& c = GetParam();
  // The comparison is exact, so the function has to return -1, 0 or 1 and not just some negative
  // or positive number.
  EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " against " << c.b;
  // Swapping the arguments must flip the sign; for equal versions -0 is still 0, so "1.001" and
  // "1.1" must be equal both ways.
  EXPECT_EQ(CompareVersions(c.b, c.a), -c.expected) << c.b << " against " << c.a;
}

// Runs of digits compare as numbers: 3.0.2 is below 3.0.13 because 2 < 13, though as text "2"
// sorts after "1". A tilde sorts even before the end of the text, which gives the chain 1.0~~ <
// 1.0~~a < 1.0~ < 1.0. In "1.2-3-4" only the last hyphen splits, so upstream is "1.2-3" and the
// revisions 4 and 10 decide.
INSTANTIATE_TEST_SUITE_P(
    Debian, VersionOrder,
    ::testing::Values(OrderCase{"equal", "1.0", "1.0", 0},
                      OrderCase{"numbers by value, not by text", "3.0.2", "3.0.13", -1},
                      OrderCase{"a smaller minor number", "3.0.9", "3.0.13", -1},
                      OrderCase{"longer number wins", "2.30", "2.4", 1},
                      OrderCase{"ten after nine", "10", "9", 1},
                      OrderCase{"leading zeros do not count", "1.001", "1.1", 0},
                      OrderCase{"a revision after none", "3.0.13-1", "3.0.13", 1},
                      OrderCase{"no revision is revision 0", "1.2.3", "1.2.3-0", 0},
                      OrderCase{"revisions by number", "1.0-2", "1.0-10", -1},
                      OrderCase{"revision decides only after upstream", "1.1-1", "1.0-9", 1},
                      OrderCase{"the last hyphen starts the revision", "1.2-3-4", "1.2-3-10", -1},
                      OrderCase{"hyphens inside upstream", "1.2-3-1", "1.2-1", 1},
                      OrderCase{"ubuntu revision", "3.0.2-0ubuntu1.10", "3.0.2-0ubuntu1.9", 1},
                      OrderCase{"epoch beats upstream", "1:1.0", "2.0", 1},
                      OrderCase{"epoch 0 is no epoch", "0:1.0", "1.0", 0},
                      OrderCase{"epochs by number", "2:0.1", "10:0.1", -1},
                      OrderCase{"same epoch, upstream decides", "1:2.0", "1:2.1", -1},
                      OrderCase{"tilde before the end", "1.0~rc1", "1.0", -1},
                      OrderCase{"tilde before a revision", "3.0.13~beta-1", "3.0.13-1", -1},
                      OrderCase{"double tilde before tilde and letter", "1.0~~", "1.0~~a", -1},
                      OrderCase{"tilde and letter before tilde", "1.0~~a", "1.0~", -1},
                      OrderCase{"tilde alone before nothing", "1.0~", "1.0", -1},
                      OrderCase{"nothing before a letter", "1.0", "1.0a", -1},
                      OrderCase{"tilde releases by number", "1.0~rc2", "1.0~rc10", -1},
                      OrderCase{"letters before other characters", "1.0a", "1.0+", -1},
                      OrderCase{"plus after nothing", "1.0+dfsg", "1.0", 1},
                      OrderCase{"plus before dot", "1.0+1", "1.0.1", -1},
                      OrderCase{"letters by byte", "1.0a", "1.0b", -1},
                      OrderCase{"capitals before small letters", "1.0B", "1.0a", -1},
                      OrderCase{"a letter against a digit", "1.0a", "1.01", -1},
                      OrderCase{"openssh's p", "7.6p2-4", "7.6-0", 1},
                      OrderCase{"a missing part sorts first", "1.0", "1.0.0", -1},
                      OrderCase{"empty texts", "", "", 0}),
    test::NameFromWhat());

// Sorting by the order puts a mixed list in Debian's order.
TEST(VersionOrderSort, SortsAList) {
  std::vector<std::string> versions = {"3.0.13-1", "1:0.1",      "3.0.13",
                                       "3.0.2",    "3.0.13~rc1", "3.0.9"};
  // std::sort needs a strict order, so VersionLess must answer false for two versions that compare
  // equal.
  std::sort(versions.begin(), versions.end(), VersionLess());
  // The epoch puts 1:0.1 last despite its small number, and the tilde puts 3.0.13~rc1 before the
  // release it leads up to.
  EXPECT_EQ(versions, (std::vector<std::string>{"3.0.2", "3.0.9", "3.0.13~rc1", "3.0.13",
                                                "3.0.13-1", "1:0.1"}));
}

}  // namespace
}  // namespace korvane
