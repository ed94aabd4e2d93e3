// JSON string escaping, into a string and into a writer's own buffer, and
// the two text forms of reals.
#include "base/json_write.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/case_name.h"

namespace korvane {
namespace {

// Each case goes through AppendJsonString, which extends a string, and PutJsonString, which writes
// into room set aside beforehand; both must give expected, surrounding quotes included.
struct StringCase {
  const char* what;
  std::string input;
  std::string expected;
};

class JsonString : public ::testing::TestWithParam<StringCase> {};

TEST_P(JsonString, EscapesAsTheDumpWritesThem) {
  std::string out;
  AppendJsonString(out, GetParam().input);
  EXPECT_EQ(out, GetParam().expected) << GetParam().input;
}

// The same text, within the room the writer promises to need at most.
TEST_P(JsonString, PutWritesTheSameWithinItsRoom) {
  const std::string& input = GetParam().input;
  // The room depends on the length alone, so it must cover the longest form of a byte: 0x01 0x02
  // become six characters each, 14 with the quotes.
  std::string buffer(JsonStringRoom(input.size()), '#');
  // The returned pointer marks the end of the text; the # left behind it are not compared.
  char* end = PutJsonString(buffer.data(), input);
  EXPECT_EQ(std::string(buffer.data(), end), GetParam().expected);
}

// Plain runs are measured sixteen bytes at a time: a byte that needs care
// just before, on and after the edge of such a block must be found.
const std::string kBlock(16, 'a');

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonString,
    ::testing::Values(
        StringCase{"plain", "plain", "\"plain\""},
        StringCase{"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        StringCase{"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        StringCase{"other control bytes", std::string("\0\x01\x1f", 3),
                   "\"\\u0000\\u0001\\u001f\""},
        StringCase{"markup", "<b>&", "\"\\u003cb\\u003e\\u0026\""},
        StringCase{"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9",
                   "\"\\u2028\\u2029\""},
        StringCase{"invalid bytes",
                   "\xff"
                   "a\xc3",
                   "\"\\ufffda\\ufffd\""},
        StringCase{"DEL and non-ASCII unchanged", "\x7f\xc3\xa4\xe2\x82\xac",
                   "\"\x7f\xc3\xa4\xe2\x82\xac\""},
        StringCase{"empty", "", "\"\""},
        StringCase{"every byte at its longest", std::string("\x01\x02", 2), "\"\\u0001\\u0002\""},
        StringCase{
            "markup at the edges of blocks", kBlock.substr(1) + "<" + kBlock + "&" + kBlock + "x>",
            "\"" + kBlock.substr(1) + "\\u003c" + kBlock + "\\u0026" + kBlock + "x\\u003e\""},
        StringCase{"tab, DEL and umlaut past the first block",
                   kBlock + kBlock + "\t\x7f\xc3\xbc" + kBlock,
                   "\"" + kBlock + kBlock + "\\t\x7f\xc3\xbc" + kBlock + "\""},
        StringCase{"umlaut cut by the block edge and the text end",
                   kBlock.substr(1) + "\xc3\xa4" + kBlock + "\xc3",
                   "\"" + kBlock.substr(1) + "\xc3\xa4" + kBlock + "\\ufffd\""},
        StringCase{"overlong and lone continuation bytes", kBlock + "\xc0\xaf\x80",
                   "\"" + kBlock + "\\ufffd\\ufffd\\ufffd\""},
        StringCase{"separator after a block", kBlock + "\xe2\x80\xa8",
                   "\"" + kBlock + "\\u2028\""}),
    test::NameFromWhat());

// Serves both suites of reals, whose exponents differ: JSON writes 1.5e-7 as it stands, the text
// form writes 1.5e-5 as 1.5e-05.
struct RealCase {
  const char* what;
  double value;
  std::string expected;
};

class JsonRealForm : public ::testing::TestWithParam<RealCase> {};

TEST_P(JsonRealForm, PlainInTheMiddleRangeExponentOutside) {
  // JsonReal may give no value; the question mark then fails the comparison instead of reading an
  // empty optional.
  EXPECT_EQ(JsonReal(GetParam().value).value_or("?"), GetParam().expected);
}

// Values are written plain from 1e-6 to below 1e21, so 1.2345678901234568e20 is filled up with
// zeros while 1e21 takes an exponent. The digits are the shortest that read back as the same
// double, and minus zero keeps its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonRealForm,
    ::testing::Values(
        RealCase{"zero", 0.0, "0"}, RealCase{"minus zero", -0.0, "-0"},
        RealCase{"fraction", 1.5, "1.5"}, RealCase{"whole", 3.0, "3"},
        RealCase{"negative fraction", -2.25, "-2.25"},
        RealCase{"1e20 plain", 1e20, "100000000000000000000"},
        RealCase{"1e21 with exponent", 1e21, "1e+21"},
        RealCase{"small with exponent", 1.5e-7, "1.5e-7"}, RealCase{"1e-6 plain", 1e-6, "0.000001"},
        RealCase{"one tenth", 0.1, "0.1"},
        RealCase{"shortest digits that read back", 1.2345678901234568e20, "123456789012345680000"},
        RealCase{"1e-10 with exponent", 1e-10, "1e-10"},
        RealCase{"largest double", 1.7976931348623157e308, "1.7976931348623157e+308"}),
    test::NameFromWhat());

TEST(JsonRealNoForm, InfinityAndNaN) {
  // JSON has no number for these, so JsonReal gives no value and its caller must decide what to
  // write.
  EXPECT_FALSE(JsonReal(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(JsonReal(std::numeric_limits<double>::quiet_NaN()));
}

class TextRealForm : public ::testing::TestWithParam<RealCase> {};

TEST_P(TextRealForm, ExponentBelowMinusFourOrFromSix) {
  EXPECT_EQ(TextReal(GetParam().value), GetParam().expected);
}

// Plain from 1e-4 to below 1e6. 123456.5 keeps its seven digits, where printf's %g would round to
// six, and an exponent has a sign and at least two digits.
INSTANTIATE_TEST_SUITE_P(Values, TextRealForm,
                         ::testing::Values(RealCase{"fraction", 2.5, "2.5"},
                                           RealCase{"1e-4 plain", 0.0001, "0.0001"},
                                           RealCase{"below 1e-4 with exponent", 1.5e-5, "1.5e-05"},
                                           RealCase{"1e6 with exponent", 1e6, "1e+06"},
                                           RealCase{"below 1e6 plain", 123456.5, "123456.5"},
                                           RealCase{"zero", 0.0, "0"},
                                           RealCase{"negative with exponent", -1e100, "-1e+100"},
                                           RealCase{"1e21", 1e21, "1e+21"}),
                         test::NameFromWhat());

}  // namespace
}  // namespace korvane
