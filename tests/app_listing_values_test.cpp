// Stored values of any bytes in every listing: a value of many tabs lists,
// and on a terminal control characters are written as '?' while a pipe
// gets every byte as stored.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

using Words = std::vector<std::string>;

// A master-data name of 131,000 tabs: one empty cell per tab, each in a
// column of its own two blanks wide.
TEST(ListingValues, NameOfManyTabs) {
  TempDir dir;
  const size_t kTabs = 131000;
  RunOptions options{.cwd = dir.path()};
  ASSERT_EQ(RunKorvane({"hersteller", "add", std::string(kTabs, '\t')}, options).status, 0);
  CliResult r = RunKorvane({"hersteller", "list"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == "NAME  KOMMENTAR\n" + std::string(6 + 2 * kTabs, ' ') + "-\n")
      << r.out.size() << " bytes";
}

// Each value as stored and as a terminal must show it.
const std::vector<std::pair<std::string, std::string>> kValues = {
    {"evil\x1b]0;owned\x07name", "evil?]0;owned?name"},  // retitles the window
    {"a\rb\x7f", "a?b?"},
    {"csi\xc2\x9b", "csi?"},  // U+009B, the one-character CSI
    {"raw\x9b"
     "2J",
     "raw?2J"},             // the same as a lone byte: 8-bit terminals act on it
    {"d\x1b[2J", "d?[2J"},  // clears the screen
    {std::string("s\0t", 3), "s?t"},
    {"h\b", "h?"},
    {"k\x7f\x01", "k??"},
    {"l\xc2\x85", "l?"},
    {"v\x1b"
     "c",
     "v?c"},                          // resets the terminal
    {"dienst\x1b[8m", "dienst?[8m"},  // hides what follows
    {"inhalt\rx", "inhalt?x"},
    {"h\x07", "h?"},
};

// The text as the terminal must get it: every stored value replaced.
std::string Masked(std::string text, int& replaced) {
  for (const auto& [raw, masked] : kValues) {
    for (size_t at = text.find(raw); at != std::string::npos; at = text.find(raw, at + 1)) {
      text.replace(at, raw.size(), masked);
      ++replaced;
    }
  }
  return text;
}

class TerminalListingTest : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    std::string sql;
    // Values are bound as blobs cast to text, so every byte is stored as is.
    const auto v = [&](size_t i) {
      std::string hex;
      for (unsigned char c : kValues[i].first) {
        const char* digits = "0123456789ABCDEF";
        hex += digits[c >> 4];
        hex += digits[c & 15];
      }
      return "CAST(X'" + hex + "' AS TEXT)";
    };
    SqlExec(
        db(),
        "INSERT INTO host (id, name, arch, os, rolle) VALUES ('h1', " + v(0) + ", 'amd64', " +
            v(1) + ", " + v(2) +
            ");"
            "INSERT INTO host (id, name, arch, os, rolle) VALUES ('h2', " +
            v(3) +
            ", 'arm64', '\xe2\x82\xac\xc4\x80 ok', 'x\ty');"
            "INSERT INTO secret_ref (id, host_id, dienst, name, speicher) VALUES ('s1', 'h1', " +
            v(4) + ", 'n', " + v(5) +
            ");"
            "INSERT INTO hersteller (id, name, kommentar) VALUES ('m1', " +
            v(6) + ", " + v(7) +
            ");"
            "INSERT INTO lieferant (id, name) VALUES ('l1', " +
            v(8) +
            ");"
            "INSERT INTO verkaeufer (id, name) VALUES ('v1', " +
            v(9) +
            ");"
            "INSERT INTO vorgang (id, typ, dienst, admin, host_id, verkaeufer_id)"
            "  VALUES ('abc1', 'install', " +
            v(10) +
            ", 'jo', 'h2', 'v1');"
            "INSERT INTO vorgang_position (id, vorgang_id, reihenfolge, art, inhalt, hash)"
            "  VALUES ('p1', 'abc1', 1, 'material', " +
            v(11) + ", " + v(12) + ");");
    // The software side, and an operation that names an article and an action.
    SqlExec(
        db(),
        "INSERT INTO artikel (id, dienst, version, art, hersteller_id) VALUES ('a1', " + v(0) +
            ", 'v1', " + v(2) +
            ", 'm1');"
            "INSERT INTO lager (id, artikel_id, speicher_art, verweis, hash) VALUES ('c1', 'a1', " +
            v(4) + ", " + v(5) +
            ", 'abc');"
            "INSERT INTO deploy (id, aktion, beschreibung) VALUES ('d1', " +
            v(6) + ", " + v(7) +
            ");"
            "INSERT INTO vorgang (id, typ, dienst, admin, nach_artikel_id)"
            "  VALUES ('abc2', 'update', 'x', 'jo', 'a1');"
            "INSERT INTO vorgang_position (id, vorgang_id, reihenfolge, art, inhalt, artikel_id,"
            " aktion_id) VALUES ('p2', 'abc2', 1, 'material', 'y', 'a1', 'd1');");
  }
};

struct ListingCase {
  const char* what;
  Words words;
};

const std::vector<ListingCase> kListings = {
    {"hosts", {"hosts"}},
    {"host list", {"host", "list"}},
    {"secret list", {"secret", "list"}},
    {"hersteller list", {"hersteller", "list"}},
    {"lieferant list", {"lieferant", "list"}},
    {"verkaeufer list", {"verkaeufer", "list"}},
    {"vorgang list", {"vorgang", "list"}},
    {"vorgang show", {"vorgang", "show", "abc1"}},
    {"artikel list", {"artikel", "list"}},
    {"artikel show", {"artikel", "show", "a1"}},
    {"lager list", {"lager", "list"}},
    {"deploy list", {"deploy", "list"}},
    {"vorgang show naming an article and an action", {"vorgang", "show", "abc2"}},
};

class TerminalListing : public TerminalListingTest,
                        public ::testing::WithParamInterface<ListingCase> {};

TEST_P(TerminalListing, ControlCharactersBecomeQuestionMarks) {
  const Words& words = GetParam().words;
  CliResult piped = Run(words);
  ASSERT_EQ(piped.status, 0) << piped.err;
  int here = 0;
  const std::string expected = Masked(piped.out, here);
  EXPECT_GT(here, 0) << "no stored control character in:\n" << piped.out;

  CliResult shown = RunKorvane(words, {.cwd = dir_.path(), .terminal = true});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, expected);
  for (char c : shown.out) {
    EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n')
        << "control byte " << static_cast<int>(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, TerminalListing, ::testing::ValuesIn(kListings), NameFromWhat());

// Every stored value is listed somewhere, as it is, through the pipe.
TEST_F(TerminalListingTest, EveryStoredValueIsListed) {
  int replaced = 0;
  for (const ListingCase& listing : kListings) {
    SCOPED_TRACE(listing.what);
    CliResult piped = Run(listing.words);
    ASSERT_EQ(piped.status, 0) << piped.err;
    Masked(piped.out, replaced);
  }
  EXPECT_GE(replaced, static_cast<int>(kValues.size()));
}

// A line feed inside a value: a pipe gets it as stored (the listing's lines
// then split there, as the format has it); a terminal shows '?', so that no
// value can pose as a line of its own.
struct LineFeedCase {
  const char* what;
  Words words;
  int lines;  // on a terminal
  std::string shown;
};

class LineFeedInAValue : public CliTest, public ::testing::WithParamInterface<LineFeedCase> {
 protected:
  void SetUp() override {
    InitStore();
    SqlExec(
        db(),
        "INSERT INTO host (id, name, arch, os) VALUES ('h1', 'web' || char(10) || 'root  amd64', "
        "'amd64', 'debian');"
        "INSERT INTO secret_ref (id, host_id, dienst, name, speicher) VALUES ('s1', 'h1', 'pg', "
        "'n' || char(10) || 'x', 'vault');"
        "INSERT INTO vorgang (id, typ, dienst, admin, host_id) VALUES ('abc1', 'install', "
        "'d' || char(10) || 'e', 'jo', 'h1');"
        "INSERT INTO vorgang_position (id, vorgang_id, reihenfolge, art, inhalt) VALUES "
        "('p1', 'abc1', 1, 'material', 'i' || char(10) || 'j');"
        "INSERT INTO artikel (id, dienst, version, art) VALUES ('a1', 'ssl' || char(10) || 'x',"
        " '1', 'paket');"
        "INSERT INTO lager (id, artikel_id, speicher_art, hash) VALUES ('c1', 'a1', 'datei',"
        " 'ab' || char(10) || 'cd');"
        "INSERT INTO deploy (id, aktion) VALUES ('d1', 'apt' || char(10) || 'y');");
  }
};

TEST_P(LineFeedInAValue, IsOneLineOnATerminal) {
  const LineFeedCase& c = GetParam();
  CliResult piped = Run(c.words);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_GT(std::count(piped.out.begin(), piped.out.end(), '\n'), c.lines) << piped.out;
  CliResult shown = RunKorvane(c.words, {.cwd = dir_.path(), .terminal = true});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), c.lines) << shown.out;
  EXPECT_NE(shown.out.find(c.shown), std::string::npos) << shown.out;
}

INSTANTIATE_TEST_SUITE_P(
    Listings, LineFeedInAValue,
    ::testing::Values(LineFeedCase{"hosts", {"hosts"}, 2, "web?root  amd64"},
                      LineFeedCase{"secret list", {"secret", "list"}, 2, "n?x"},
                      LineFeedCase{"vorgang list", {"vorgang", "list"}, 2, "d?e"},
                      LineFeedCase{"vorgang show", {"vorgang", "show", "abc1"}, 4, "i?j"},
                      LineFeedCase{"artikel list", {"artikel", "list"}, 2, "ssl?x"},
                      LineFeedCase{"artikel show", {"artikel", "show", "a1"}, 14, "ab?cd"},
                      LineFeedCase{"lager list", {"lager", "list"}, 2, "ssl?x"},
                      LineFeedCase{"deploy list", {"deploy", "list"}, 2, "apt?y"}),
    NameFromWhat());

}  // namespace
}  // namespace korvane::test
