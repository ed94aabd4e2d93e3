// JSON string escaping and the two text forms of reals.
#include "base/json_write.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvane {
namespace {

TEST(JsonString, EscapesAsTheDumpWritesThem) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"<b>&", "\"\\u003cb\\u003e\\u0026\""},
      {"\xe2\x80\xa8\xe2\x80\xa9", "\"\\u2028\\u2029\""},
      {"\xff" "a\xc3", "\"\\ufffda\\ufffd\""},
      {"\x7f\xc3\xa4\xe2\x82\xac", "\"\x7f\xc3\xa4\xe2\x82\xac\""},
  };
  for (const auto& [input, expected] : cases) {
    std::string out;
    AppendJsonString(out, input);
    EXPECT_EQ(out, expected) << input;
  }
}

TEST(JsonReal, PlainInTheMiddleRangeExponentOutside) {
  const std::pair<double, std::string> cases[] = {
      {0.0, "0"},         {-0.0, "-0"},          {1.5, "1.5"},
      {3.0, "3"},         {-2.25, "-2.25"},      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},    {1.5e-7, "1.5e-7"},    {1e-6, "0.000001"},
      {0.1, "0.1"},       {1.2345678901234568e20, "123456789012345680000"},
      {1e-10, "1e-10"},   {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(JsonReal(value).value_or("?"), expected);
  EXPECT_FALSE(JsonReal(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(JsonReal(std::numeric_limits<double>::quiet_NaN()));
}

TEST(TextReal, ExponentBelowMinusFourOrFromSix) {
  const std::pair<double, std::string> cases[] = {
      {2.5, "2.5"},        {0.0001, "0.0001"},  {1.5e-5, "1.5e-05"}, {1e6, "1e+06"},
      {123456.5, "123456.5"}, {0.0, "0"},       {-1e100, "-1e+100"}, {1e21, "1e+21"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(TextReal(value), expected);
}

}  // namespace
}  // namespace korvane
