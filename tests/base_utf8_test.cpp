// The strict UTF-8 check and the cut after a number of characters.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace korvane {
namespace {

// Puts two tables of byte strings through IsUtf8 and FirstChars and compares each answer with the
// one stored in the row. Each row becomes one run of its suite's TEST_P body, which reads the row
// through GetParam(), so a new case needs only a new row. The two suites share no state and can
// run in either order.
struct Utf8Case {
  const char* what;
  // Holds raw bytes. A text with a NUL inside must be built with its length, as
  // std::string("a\0\x7f", 3) is: construction from the bare literal stops at the NUL and would
  // leave just "a".
  std::string text;
  bool utf8;
};

class IsUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

// Comparing with the stored verdict lets accepted and refused texts share one body.
TEST_P(IsUtf8Test, AcceptsOnlyValidText) { EXPECT_EQ(IsUtf8(GetParam().text), GetParam().utf8); }

// The check takes eight ASCII bytes at a time and two-byte characters
// inline; the cases put faults on both sides of those paths.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsUtf8Test,
    ::testing::Values(Utf8Case{"empty", "", true},
                      Utf8Case{"ASCII over two words", "web-01.example.org", true},
                      Utf8Case{"NUL and DEL", std::string("a\0\x7f", 3), true},
                      Utf8Case{"umlaut across a word's end", "abcdefg\xc3\xbc", true},
                      Utf8Case{"three and four bytes", "\xe2\x82\xac \xf0\x9f\x98\x80", true},
                      Utf8Case{"highest code point", "\xf4\x8f\xbf\xbf", true},
                      Utf8Case{"bad byte after a whole word", "abcdefgh\xff", false},
                      Utf8Case{"bad byte before a whole word",
                               "\xff"
                               "abcdefgh",
                               false},
                      Utf8Case{"lone continuation byte", "a\x80", false},
                      Utf8Case{"lead byte before ASCII",
                               "\xc3"
                               "A",
                               false},
                      Utf8Case{"lead byte at the end", "abcdefgh\xc3", false},
                      Utf8Case{"overlong two bytes", "\xc0\x80", false},
                      Utf8Case{"overlong three bytes", "\xe0\x80\xaf", false},
                      Utf8Case{"surrogate", "\xed\xa0\x80", false},
                      Utf8Case{"above the highest code point", "\xf4\x90\x80\x80", false},
                      Utf8Case{"four bytes cut short", "\xf0\x9f\x98", false}),
    test::NameFromWhat());

struct FirstCharsCase {
  const char* what;
  std::string text;
  // Counts characters, not bytes: 3 characters of "M\xc3\xbc\xc3\x9f" "er" are 1 + 2 + 2 = 5
  // bytes.
  size_t count;
  std::string first;
};

class FirstCharsTest : public ::testing::TestWithParam<FirstCharsCase> {};

TEST_P(FirstCharsTest, CutsAfterCharacters) {
  EXPECT_EQ(FirstChars(GetParam().text, GetParam().count), GetParam().first);
}

// The literals are split where a hex escape meets a letter from a to f, because the escape would
// otherwise take that letter in. In the last row \xff and the \xc3 without its second byte count
// as one character each, so a count of 3 reaches "a" and gives three bytes.
INSTANTIATE_TEST_SUITE_P(Cases, FirstCharsTest,
                         ::testing::Values(FirstCharsCase{"none", "abc", 0, ""},
                                           FirstCharsCase{"shorter text whole", "abc", 8, "abc"},
                                           FirstCharsCase{"empty text", "", 3, ""},
                                           FirstCharsCase{"umlauts count once",
                                                          "M\xc3\xbc\xc3\x9f"
                                                          "er",
                                                          3, "M\xc3\xbc\xc3\x9f"},
                                           FirstCharsCase{"emoji whole", "\xf0\x9f\x98\x80x", 1,
                                                          "\xf0\x9f\x98\x80"},
                                           FirstCharsCase{"bad byte counts once",
                                                          "\xff\xc3"
                                                          "ab",
                                                          3,
                                                          "\xff\xc3"
                                                          "a"}),
                         test::NameFromWhat());

}  // namespace
}  // namespace korvane
