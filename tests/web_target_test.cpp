// Request targets: origin and absolute form give their decoded path and raw
// query; every other form and every bad percent escape is refused.
#include <gtest/gtest.h>

#include "web/path.h"

namespace korvane::web {
namespace {

TEST(WebTargetTest, OriginAndAbsoluteFormGiveDecodedPathAndRawQuery) {
  struct Case {
    std::string_view target;
    std::string_view path;
    bool has_query;
    std::string_view query;
  };
  const Case cases[] = {
      {"/", "/", false, ""},
      {"/api/hosts", "/api/hosts", false, ""},
      {"/api/hosts?", "/api/hosts", true, ""},
      {"/?a=%41&b", "/", true, "a=%41&b"},
      {"/api/host%73", "/api/hosts", false, ""},
      {"/api%2Fhosts", "/api/hosts", false, ""},
      {"/a%00b%e4%C3%A4", std::string_view("/a\0b\xe4\xc3\xa4", 7), false, ""},
      {"/a?b?c", "/a", true, "b?c"},
      {"/?x=%zz%", "/", true, "x=%zz%"},  // the query travels as it came
      {"/%3F?x", "/?", true, "x"},
      {"//evil.example/", "//evil.example/", false, ""},
      {"http://127.0.0.1:8099/api/hosts", "/api/hosts", false, ""},
      {"HTTP://host/a/../b?q=1", "/a/../b", true, "q=1"},
      {"https://host/x", "/x", false, ""},
      {"http://host", "/", false, ""},
      {"http://host?q", "/", true, "q"},
      {"http://[::1]:80/%7e", "/~", false, ""},
  };
  for (const Case& c : cases) {
    auto parsed = ParseTarget(c.target);
    ASSERT_TRUE(parsed) << c.target;
    EXPECT_EQ(parsed->path, c.path) << c.target;
    EXPECT_EQ(parsed->has_query, c.has_query) << c.target;
    EXPECT_EQ(parsed->query, c.query) << c.target;
  }
}

TEST(WebTargetTest, OtherFormsAndBadEscapesAreRefused) {
  for (std::string_view target : {"", "*", "%7E", "?x", "api/hosts", "127.0.0.1:8099", "http:/x", "http://",
                                  "http:///x", "ftp://host/x", "/%zz", "/%4", "/%", "/a%g0"}) {
    EXPECT_FALSE(ParseTarget(target)) << target;
  }
}

}  // namespace
}  // namespace korvane::web
