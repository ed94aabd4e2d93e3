// Reading config.json: key matching, duplicates, null, and every malformed form.
#include "app/config.h"

#include <gtest/gtest.h>

namespace korvane::app {
namespace {

// Runs each text through ParseConfig into a fresh Config, so a field the text doesn't set must
// still compare as empty. The cases fix the key rules: case doesn't matter, and a later key
// replaces an earlier one, as "dbpfad":"x" followed by "dbPfad":"y" gives "y". A null leaves a
// text field as it was, so "first" survives, but inside syncPeers it becomes an empty entry.
TEST(ParseConfig, FillsFieldsByKey) {
  struct Case {
    std::string text;
    std::string db, web, host;
    std::vector<std::string> peers;
  };
  const Case cases[] = {
      {R"({"dbPfad":"a.db","webAddr":":1"})", "a.db", ":1", "", {}},
      {R"({"DBPFAD":"caps.db"})", "caps.db", "", "", {}},
      {R"({"dbpfad":"x","dbPfad":"y"})", "y", "", "", {}},
      {R"({"dbPfad":"first","dbPfad":null})", "first", "", "", {}},
      {R"({"hostName":"h","verkaeufer":"v","syncPeers":["p",null]})", "", "", "h", {"p", ""}},
      {R"({"other":{"deep":[1,{"x":null}]},"webAddr":"w"})", "", "w", "", {}},
      {"null", "", "", "", {}},
      {" \n{ } \t", "", "", "", {}},
  };
  for (const Case& c : cases) {
    Config config;
    Status st = ParseConfig(c.text, config);
    ASSERT_TRUE(st.ok()) << c.text << ": " << st.message();
    EXPECT_EQ(config.db_pfad, c.db) << c.text;
    EXPECT_EQ(config.web_addr, c.web) << c.text;
    EXPECT_EQ(config.host_name, c.host) << c.text;
    EXPECT_EQ(config.sync_peers, c.peers) << c.text;
  }
}

// Checks the exact message; byte positions count from 0, so in "{} {}" the second brace is byte 3.
// Syntax errors win over type errors: the text with webAddr true is reported for the missing value
// at byte 22, not for the wrong type before it.
TEST(ParseConfig, RejectsMalformedAndWronglyTypedFiles) {
  // The texts with a NUL byte pass an explicit length, since a string built from the bare literal
  // would end at the NUL. In the nesting case the brackets start at byte 5, so byte 517 is the
  // 513th of them.
  const std::pair<std::string, std::string> cases[] = {
      {"", "leere Eingabe (Byte 0)"},
      {"   ", "leere Eingabe (Byte 3)"},
      {"{", "Objekt: Schluessel fehlt (Byte 1)"},
      {"{} {}", "weiterer Text nach dem JSON-Wert (Byte 3)"},
      {"\xef\xbb\xbf{}", "ungueltiger Wert (Byte 0)"},
      {"[]", "config: Objekt erwartet, Liste gefunden"},
      {"\"x\"", "config: Objekt erwartet, Text gefunden"},
      {R"({"dbPfad":5})", "config: \"dbPfad\": Text erwartet, Zahl gefunden"},
      {R"({"syncPeers":"a"})", "config: \"syncPeers\": Liste erwartet, Text gefunden"},
      {R"({"syncPeers":[1]})", "config: \"syncPeers\": Text erwartet, Zahl gefunden"},
      {R"({"webAddr":true, "x": })", "ungueltiger Wert (Byte 22)"},
      {"{\"x\":" + std::string(100000, '[') , "zu tief verschachtelt (Byte 517)"},
      {std::string("{\"dbPfad\":\"a.db\"}\0{\"dbPfad\":\"b.db\"}", 34),
       "weiterer Text nach dem JSON-Wert (Byte 17)"},
      {std::string("{}\n\0", 4), "weiterer Text nach dem JSON-Wert (Byte 3)"},
  };
  for (const auto& [text, expected] : cases) {
    Config config;
    // A failed parse must leave the caller's values alone, even where a valid dbPfad comes before
    // the error.
    config.db_pfad = "kept";
    Status st = ParseConfig(text, config);
    EXPECT_EQ(st.message(), expected) << text.substr(0, 80);
    EXPECT_EQ(config.db_pfad, "kept") << text.substr(0, 80);
  }
}

}  // namespace
}  // namespace korvane::app
