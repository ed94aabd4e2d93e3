// The %q form of texts in messages.
#include "base/quote.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace korvane {
namespace {

// Each input goes through Quote once and the whole result is compared, surrounding quotes
// included.
struct QuoteCase {
  const char* what;
  std::string input;
  std::string expected;
};

class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, Quotes) { EXPECT_EQ(Quote(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTest,
    ::testing::Values(
        QuoteCase{"empty", "", "\"\""}, QuoteCase{"plain", "web-01", "\"web-01\""},
        QuoteCase{"leading blank", " install", "\" install\""},
        QuoteCase{"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        QuoteCase{"line feed, tab, carriage return", "a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
        QuoteCase{"escape, bell, backspace, form feed, vertical tab", "\x1b[0m\a\b\f\v",
                  "\"\\x1b[0m\\a\\b\\f\\v\""},
        QuoteCase{"NUL", std::string("\0x", 2), "\"\\x00x\""},
        QuoteCase{"DEL", "\x7f", "\"\\x7f\""},
        QuoteCase{"printable UTF-8", "M\xc3\xbcller \xe2\x82\xac",
                  "\"M\xc3\xbcller \xe2\x82\xac\""},
        QuoteCase{"invalid bytes", "\xff\xc3", "\"\\xff\\xc3\""},
        QuoteCase{"surrogate", "\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // a surrogate is no UTF-8
        QuoteCase{"no-break space", "\xc2\xa0", "\"\\u00a0\""},
        QuoteCase{"zero-width space", "\xe2\x80\x8b", "\"\\u200b\""},
        QuoteCase{"language tag", "\xf3\xa0\x80\x81", "\"\\U000e0001\""},
        QuoteCase{"emoji", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""}),
    test::NameFromWhat());

}  // namespace
}  // namespace korvane
