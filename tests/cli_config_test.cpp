// Reading config.json: key matching, duplicates, null, and every malformed form.
#include "cli/config.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace korvane::cli {
namespace {

// Checks what cli::ParseConfig makes of whole configuration texts, in two suites with a table
// each. Accepted texts are parsed into a fresh Config and the text and list fields are compared,
// including those that must stay empty. Refused texts are parsed into a Config that already holds
// a value, and both the exact message and the survival of that value are checked. The rows fill
// their structs by position, so the order of the members matters.
struct FillCase {
  const char* what;
  std::string text;
  std::string db, web, host;
  std::vector<std::string> peers;
  // The default lets rows that do not set this key leave the last value out.
  std::string abgleich = {};
};

class ParseConfigFills : public ::testing::TestWithParam<FillCase> {};

TEST_P(ParseConfigFills, FieldsByKey) {
  const FillCase& c = GetParam();
  Config config;
  Status st = ParseConfig(c.text, config);
  // Ends the run on a refusal, so that the reason is shown instead of a list of differing fields.
  ASSERT_TRUE(st.ok()) << c.text << ": " << st.message();
  EXPECT_EQ(config.db_pfad, c.db) << c.text;
  EXPECT_EQ(config.web_addr, c.web) << c.text;
  EXPECT_EQ(config.host_name, c.host) << c.text;
  EXPECT_EQ(config.sync_peers, c.peers) << c.text;
  EXPECT_EQ(config.abgleich_datei, c.abgleich) << c.text;
}

// Of two spellings of a key the later text wins, so "x" and then "y" gives "y", but a later null
// keeps the earlier text. Within a list a null holds its place as an empty text: ["p",null]
// becomes {"p", ""}. A file that is just null is accepted and sets nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseConfigFills,
    ::testing::Values(
        FillCase{"dbPfad and webAddr", R"({"dbPfad":"a.db","webAddr":":1"})", "a.db", ":1", "", {}},
        FillCase{"key in capitals", R"({"DBPFAD":"caps.db"})", "caps.db", "", "", {}},
        FillCase{"the later of two spellings", R"({"dbpfad":"x","dbPfad":"y"})", "y", "", "", {}},
        FillCase{"a later null keeps the value",
                 R"({"dbPfad":"first","dbPfad":null})",
                 "first",
                 "",
                 "",
                 {}},
        FillCase{"hostName and syncPeers with a null",
                 R"({"hostName":"h","verkaeufer":"v","syncPeers":["p",null]})",
                 "",
                 "",
                 "h",
                 {"p", ""}},
        FillCase{"unknown members skipped",
                 R"({"other":{"deep":[1,{"x":null}]},"webAddr":"w"})",
                 "",
                 "w",
                 "",
                 {}},
        FillCase{"abgleichDatei in other letter case",
                 R"({"abgleichdatei":"team/fleet.json","dbPfad":"a.db"})",
                 "a.db",
                 "",
                 "",
                 {},
                 "team/fleet.json"},
        FillCase{"null", "null", "", "", "", {}},
        FillCase{"empty object in white space", " \n{ } \t", "", "", "", {}}),
    test::NameFromWhat());

struct RejectCase {
  const char* what;
  std::string text;
  // The whole message, compared exactly; its byte positions count from 0.
  std::string expected;
};

class ParseConfigRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(ParseConfigRejects, MalformedAndWronglyTypedFiles) {
  const RejectCase& c = GetParam();
  Config config;
  // Set before the call so that a refused text which still changes the field would show.
  config.db_pfad = "kept";
  Status st = ParseConfig(c.text, config);
  // Only the first 80 bytes go into the failure output, since the nesting case is more than 100000
  // bytes long.
  EXPECT_EQ(st.message(), c.expected) << c.text.substr(0, 80);
  EXPECT_EQ(config.db_pfad, "kept") << c.text.substr(0, 80);
}

// A syntax fault is reported even when a type fault comes before it: in {"webAddr":true, "x": }
// the message names the closing brace at byte 22, not the true. In the nesting case the brackets
// start at byte 5, so 517 - 5 = 512 of them come before the reported byte. The texts with a NUL
// are built with a length, because the NUL has to reach the parser, which reports it as further
// text right where it stands, at byte 17 and byte 3.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseConfigRejects,
    ::testing::Values(RejectCase{"empty", "", "leere Eingabe (Byte 0)"},
                      RejectCase{"blanks only", "   ", "leere Eingabe (Byte 3)"},
                      RejectCase{"object cut short", "{", "Objekt: Schluessel fehlt (Byte 1)"},
                      RejectCase{"two objects", "{} {}",
                                 "weiterer Text nach dem JSON-Wert (Byte 3)"},
                      RejectCase{"byte order mark", "\xef\xbb\xbf{}", "ungueltiger Wert (Byte 0)"},
                      RejectCase{"a list", "[]", "config: Objekt erwartet, Liste gefunden"},
                      RejectCase{"a text", "\"x\"", "config: Objekt erwartet, Text gefunden"},
                      RejectCase{"dbPfad a number", R"({"dbPfad":5})",
                                 "config: \"dbPfad\": Text erwartet, Zahl gefunden"},
                      RejectCase{"abgleichDatei a list", R"({"abgleichDatei":["a"]})",
                                 "config: \"abgleichDatei\": Text erwartet, Liste gefunden"},
                      RejectCase{"syncPeers a text", R"({"syncPeers":"a"})",
                                 "config: \"syncPeers\": Liste erwartet, Text gefunden"},
                      RejectCase{"syncPeers of numbers", R"({"syncPeers":[1]})",
                                 "config: \"syncPeers\": Text erwartet, Zahl gefunden"},
                      RejectCase{"syntax fault after a type fault", R"({"webAddr":true, "x": })",
                                 "ungueltiger Wert (Byte 22)"},
                      RejectCase{"deep nesting", "{\"x\":" + std::string(100000, '['),
                                 "zu tief verschachtelt (Byte 517)"},
                      RejectCase{"NUL and a second object",
                                 std::string("{\"dbPfad\":\"a.db\"}\0{\"dbPfad\":\"b.db\"}", 34),
                                 "weiterer Text nach dem JSON-Wert (Byte 17)"},
                      RejectCase{"NUL after the object", std::string("{}\n\0", 4),
                                 "weiterer Text nach dem JSON-Wert (Byte 3)"}),
    test::NameFromWhat());

}  // namespace
}  // namespace korvane::cli
