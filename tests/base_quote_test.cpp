// The %q form of texts in messages.
#include "base/quote.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

struct QuoteCase {
  std::string input;
  std::string expected;
};

class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, Quotes) { EXPECT_EQ(Quote(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTest,
    ::testing::Values(QuoteCase{"", "\"\""},
                      QuoteCase{"web-01", "\"web-01\""},
                      QuoteCase{" install", "\" install\""},
                      QuoteCase{"a\"b\\c", "\"a\\\"b\\\\c\""},
                      QuoteCase{"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
                      QuoteCase{"\x1b[0m\a\b\f\v", "\"\\x1b[0m\\a\\b\\f\\v\""},
                      QuoteCase{std::string("\0x", 2), "\"\\x00x\""},
                      QuoteCase{"\x7f", "\"\\x7f\""},
                      QuoteCase{"M\xc3\xbcller \xe2\x82\xac", "\"M\xc3\xbcller \xe2\x82\xac\""},
                      QuoteCase{"\xff\xc3", "\"\\xff\\xc3\""},
                      QuoteCase{"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // a surrogate is no UTF-8
                      QuoteCase{"\xc2\xa0", "\"\\u00a0\""},              // no-break space
                      QuoteCase{"\xe2\x80\x8b", "\"\\u200b\""},          // zero-width space
                      QuoteCase{"\xf3\xa0\x80\x81", "\"\\U000e0001\""},  // language tag
                      QuoteCase{"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""}));

}  // namespace
}  // namespace korvane
