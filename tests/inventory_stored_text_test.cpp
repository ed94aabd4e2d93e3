// Words from the command line that would be stored are UTF-8 throughout or
// refused, the bytes shown as %q shows them, the store untouched; words that
// are only looked up keep their not-found message; and a name that is UTF-8
// reaches a peer as it was typed.
#include <string>
#include <vector>

#include "support/cli.h"
#include "support/refusal.h"

namespace korvane::test {
namespace {

class StoredTextTest : public CliTest {
 protected:
  void SetUp() override {
    InitStore();
    ASSERT_EQ(Run({"host", "add", "web-01", "amd64", "debian12"}).status, 0);
    ASSERT_EQ(Run({"secret", "add", "web-01", "pg", "login", "vault:kv/pg"}).status, 0);
    ASSERT_EQ(Run({"hersteller", "add", "Supermicro"}).status, 0);
  }
};

TEST_F(StoredTextTest, WordsThatWouldBeStoredMustBeUtf8) {
  const RefusalCase cases[] = {
      {"host name", {"host", "add", "a\xff", "amd64", "debian12"}, "wert \"a\\xff\""},
      {"host os", {"host", "add", "db-01", "amd64", "deb\xc3"}, "wert \"deb\\xc3\""},
      {"last host word",
       {"host", "add", "db-01", "amd64", "d", "r", "v", "p\xe2\x82"},
       "wert \"p\\xe2\\x82\""},
      {"surrogate", {"host", "add", "\xed\xa0\x80", "amd64", "d"}, "wert \"\\xed\\xa0\\x80\""},
      {"host set", {"host", "set", "web-01", "rolle", "w\xfe"}, "wert \"w\\xfe\""},
      {"secret dienst", {"secret", "add", "web-01", "p\xff", "n", "s"}, "wert \"p\\xff\""},
      {"secret zweck", {"secret", "add", "web-01", "pg", "n", "s", "\x80"}, "wert \"\\x80\""},
      {"secret set",
       {"secret", "set", "web-01", "pg", "login", "zweck", "\xc0\xaf"},
       "wert \"\\xc0\\xaf\""},
      {"master data name", {"hersteller", "add", "Dell\xff"}, "wert \"Dell\\xff\""},
      {"master data set",
       {"hersteller", "set", "Supermicro", "kommentar", "\xf8"},
       "wert \"\\xf8\""},
  };
  const std::string before = Run({"export"}).out;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefusedAndUnchanged(Run(c.args), "fehler: " + c.err + " ist kein gueltiges UTF-8\n",
                              dir_.path(), before);
  }
}

TEST_F(StoredTextTest, WordsThatAreOnlyLookedUpSayNotFound) {
  const RefusalCase cases[] = {
      {"host of a secret",
       {"secret", "add", "a\xff", "pg", "n", "s"},
       "host \"a\\xff\" nicht gefunden"},
      {"host to show", {"host", "show", "a\xff"}, "host \"a\\xff\" nicht gefunden"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(Run(c.args), "fehler: " + c.err + "\n");
  }
}

// Names outside ASCII are stored and synced byte for byte.
TEST_F(StoredTextTest, Utf8NamesTravelUnchanged) {
  ASSERT_EQ(Run({"host", "add", "na\xc3\xafve-\xf0\x9f\x90\xa7", "amd64", "d"}).status, 0);
  const std::string peer = dir_ / "peer.db";
  ASSERT_EQ(Run({"sync", peer}).status, 0);
  EXPECT_EQ(SqlValue(peer, "SELECT hex(name) FROM host WHERE name LIKE 'na%'"),
            "6E61C3AF76652DF09F90A7");
}

}  // namespace
}  // namespace korvane::test
