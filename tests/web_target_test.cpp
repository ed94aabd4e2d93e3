// Request targets: origin and absolute form give their decoded path and raw
// query; every other form and every bad percent escape is refused.
#include <gtest/gtest.h>

#include "support/case_name.h"
#include "web/path.h"

namespace korvane::web {
namespace {

// Two rows may differ in has_query alone: "/api/hosts?" and "/api/hosts" both expect an empty
// query, and only the flag tells a bare question mark from none. The fields are string_view
// because an expected path can hold a NUL byte, at which a plain C string would end.
struct TargetCase {
  const char* what;
  std::string_view target;
  std::string_view path;
  bool has_query;
  std::string_view query;
};

class WebTargetParsed : public ::testing::TestWithParam<TargetCase> {};

// The ASSERT ends the test when the target is refused, so parsed is dereferenced only when it
// holds a result.
TEST_P(WebTargetParsed, GivesDecodedPathAndRawQuery) {
  const TargetCase& c = GetParam();
  auto parsed = ParseTarget(c.target);
  ASSERT_TRUE(parsed) << c.target;
  EXPECT_EQ(parsed->path, c.path) << c.target;
  EXPECT_EQ(parsed->has_query, c.has_query) << c.target;
  EXPECT_EQ(parsed->query, c.query) << c.target;
}

// The split at the first question mark comes before decoding: "/%3F?x" gives the path "/?" and the
// query "x", while "/a?b?c" keeps the second mark in its query. Escapes are decoded in the path
// alone, with hex digits in either case and no check for valid UTF-8. "/a%00b%e4%C3%A4" becomes 7
// bytes, and the length is spelled out because the literal would otherwise stop at the NUL. Dot
// segments and a double slash at the start stay as they are, and an absolute target without a path
// gets "/".
INSTANTIATE_TEST_SUITE_P(
    OriginAndAbsoluteForm, WebTargetParsed,
    ::testing::Values(
        TargetCase{"root", "/", "/", false, ""},
        TargetCase{"path", "/api/hosts", "/api/hosts", false, ""},
        TargetCase{"empty query", "/api/hosts?", "/api/hosts", true, ""},
        TargetCase{"query with an escape", "/?a=%41&b", "/", true, "a=%41&b"},
        TargetCase{"escaped letter", "/api/host%73", "/api/hosts", false, ""},
        TargetCase{"escaped slash", "/api%2Fhosts", "/api/hosts", false, ""},
        TargetCase{"escaped NUL and bytes", "/a%00b%e4%C3%A4",
                   std::string_view("/a\0b\xe4\xc3\xa4", 7), false, ""},
        TargetCase{"question mark in the query", "/a?b?c", "/a", true, "b?c"},
        TargetCase{"bad escape in the query", "/?x=%zz%", "/", true,
                   "x=%zz%"},  // the query travels as it came
        TargetCase{"escaped question mark", "/%3F?x", "/?", true, "x"},
        TargetCase{"two slashes", "//evil.example/", "//evil.example/", false, ""},
        TargetCase{"absolute", "http://127.0.0.1:8099/api/hosts", "/api/hosts", false, ""},
        TargetCase{"absolute scheme in capitals", "HTTP://host/a/../b?q=1", "/a/../b", true, "q=1"},
        TargetCase{"absolute https", "https://host/x", "/x", false, ""},
        TargetCase{"absolute without path", "http://host", "/", false, ""},
        TargetCase{"absolute without path with query", "http://host?q", "/", true, "q"},
        TargetCase{"absolute IPv6 with escape", "http://[::1]:80/%7e", "/~", false, ""}),
    test::NameFromWhat());

struct RefusedCase {
  const char* what;
  std::string_view target;
};

class WebTargetRefused : public ::testing::TestWithParam<RefusedCase> {};

// Only the refusal is checked, not its reason, so a new row should have a single fault; otherwise
// it could pass on account of another one.
TEST_P(WebTargetRefused, OtherFormsAndBadEscapes) {
  EXPECT_FALSE(ParseTarget(GetParam().target)) << GetParam().target;
}

INSTANTIATE_TEST_SUITE_P(Targets, WebTargetRefused,
                         ::testing::Values(RefusedCase{"empty", ""}, RefusedCase{"asterisk", "*"},
                                           RefusedCase{"escape first", "%7E"},
                                           RefusedCase{"query alone", "?x"},
                                           RefusedCase{"relative", "api/hosts"},
                                           RefusedCase{"authority", "127.0.0.1:8099"},
                                           RefusedCase{"scheme with one slash", "http:/x"},
                                           RefusedCase{"scheme without host", "http://"},
                                           RefusedCase{"scheme with empty host", "http:///x"},
                                           RefusedCase{"other scheme", "ftp://host/x"},
                                           RefusedCase{"bad hex digits", "/%zz"},
                                           RefusedCase{"one hex digit", "/%4"},
                                           RefusedCase{"percent at the end", "/%"},
                                           RefusedCase{"bad second hex digit", "/a%g0"}),
                         test::NameFromWhat());

}  // namespace
}  // namespace korvane::web
