// Dumps made to hurt, as an attacker or a careless peer would send them:
// deep nesting, lone surrogates, millions of empty rows, texts larger than
// the memory allowed, a writer that keeps the pipe open, and a value of
// many tabs that travels by import and sync. Each ends in a clear result
// and a store that is sound.
#include <chrono>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"
#include "support/refusal.h"
#include "support/sanitizer.h"

namespace korvane::test {
namespace {

// A complete hersteller row.
std::string Hersteller(const std::string& id) {
  return R"({"id": ")" + id +
         R"(", "name": "n", "erstellt_am": "e", "geaendert_am": "2025-01-01 00:00:00"})";
}

// Runs korvane with its address space limited to limit_kib, through the
// shell's ulimit. AddressSanitizer reserves terabytes of address space at
// start, so the caller skips under it.
CliResult RunWithMemoryLimit(const std::string& cwd, size_t limit_kib,
                             const std::vector<std::string>& words, const std::string& input) {
  std::string script = "ulimit -v " + std::to_string(limit_kib) + " && exec \"$0\"";
  for (size_t i = 0; i < words.size(); ++i) script += " \"$" + std::to_string(i + 1) + "\"";
  std::vector<std::string> args = {"-c", script, KORVANE_BIN};
  args.insert(args.end(), words.begin(), words.end());
  return RunKorvane(args, {.cwd = cwd, .input = input, .env = {}, .program = "/bin/sh"});
}

#if defined(KORVANE_TEST_ASAN)
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "AddressSanitizer needs an unlimited address space"
#else
#define SKIP_UNDER_ASAN() (void)0
#endif

class HostileDumpTest : public CliTest {
 protected:
  void SetUp() override { InitStore(); }
  std::string Export() { return Run({"export"}).out; }
};

struct RefusedCase {
  const char* what;
  std::string input;
  std::string error;
};

std::vector<RefusedCase> RefusedDumps() {
  const std::string deep(60000, '[');
  return {
      {"deep nesting", deep, "fehler: JSON ungueltig: zu tief verschachtelt (Byte 513)\n"},
      {"deep nesting in an unknown member", R"({"fremd": )" + deep,
       "fehler: JSON ungueltig: zu tief verschachtelt (Byte 522)\n"},
      {"deep nesting in a value", DumpText(R"("hersteller": [{"kommentar": )" + deep),
       "fehler: JSON ungueltig: zu tief verschachtelt (Byte 564)\n"},
      // A text that would not come back as it went: refused, not replaced.
      {"lone high surrogate", DumpText(R"("hersteller": [{"id": "a\ud800"}])"),
       "fehler: JSON ungueltig: Text: ungueltiges Surrogat (Byte 50)\n"},
      {"two high surrogates", DumpText(R"("hersteller": [{"id": "a\ud800\ud800"}])"),
       "fehler: JSON ungueltig: Text: ungueltiges Surrogat (Byte 50)\n"},
      {"lone low surrogate in a later row",
       DumpText(R"("hersteller": [)" + Hersteller("h9") + R"(, {"name": "\udc00"}])"),
       "fehler: JSON ungueltig: \"tables\".\"hersteller\"[1].\"name\": Text in UTF-8 erwartet, "
       "ungueltige Kodierung gefunden\n"},
  };
}

class HostileDumpRefused : public HostileDumpTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(HostileDumpRefused, WithThePlace) {
  const RefusedCase& c = GetParam();
  const std::string before = Export();
  ExpectRefusedAndUnchanged(Run({"import"}, c.input), c.error, dir_.path(), before);
}

INSTANTIATE_TEST_SUITE_P(Dumps, HostileDumpRefused, ::testing::ValuesIn(RefusedDumps()),
                         NameFromWhat());

// A host whose os is 300,000 tabs lists here, and at a peer that a sync
// carries it to: one cell per tab, each of an empty column of its own.
TEST_F(HostileDumpTest, ValueOfManyTabsListsHereAndAtThePeer) {
  const size_t kTabs = 300000;
  std::string os;
  for (size_t i = 0; i < kTabs; ++i) os += "\\t";
  const std::string dump = DumpText(R"("host": [{"id": "t1", "name": "web-01", "arch": "amd64",
      "os": ")" + os + R"(", "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"}])");
  CliResult r = Run({"import"}, dump);
  ASSERT_EQ(r.out, "import: +1 eingefuegt, ~0 aktualisiert\n") << r.err;

  const std::string listing =
      "HOST    ARCH   OS  ROLLE\nweb-01  amd64      " + std::string(2 * kTabs, ' ') + "-\n";
  TempDir peer;
  ASSERT_EQ(RunKorvane({"init"}, {.cwd = peer.path()}).status, 0);
  r = Run({"sync", peer / "korvane.db"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& cwd : {dir_.path(), peer.path()}) {
    SCOPED_TRACE(cwd);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"hosts"}, {"host", "list"}}) {
      r = RunKorvane(words, {.cwd = cwd});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(r.out == listing) << r.out.size() << " bytes instead of " << listing.size();
    }
  }
}

// SQLite hands over an empty text or BLOB as a null pointer; the export
// writes it as "" all the same (under the sanitizers, copying from it
// stopped the export), and the dump comes back unchanged.
TEST_F(HostileDumpTest, EmptyTextAndBlobExport) {
  SqlExec(db(),
          "INSERT INTO hersteller (id, name, kommentar) VALUES ('e1', '', X'');"
          "INSERT INTO lieferant (id, name, kommentar) VALUES ('e2', X'', '');");
  CliResult dump = Run({"export"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"kommentar\": \"\",\n    \"name\": \"\""), std::string::npos)
      << dump.out;

  TempDir other;
  CliResult r = RunKorvane({"import"}, {.cwd = other.path(), .input = dump.out});
  EXPECT_EQ(r.out, "import: +2 eingefuegt, ~0 aktualisiert\n") << r.err;
  EXPECT_EQ(RunKorvane({"export"}, {.cwd = other.path()}).out, dump.out);
}

// The writer keeps the pipe open after the value: the import must not wait
// for more input, which may never come.
TEST_F(HostileDumpTest, ReturnsOnceTheValueIsComplete) {
  ChildProcess child({.args = {"import"}, .cwd = dir_.path(), .stdin_pipe = true});
  ASSERT_TRUE(child.WriteInput(DumpText("\"hersteller\": [" + Hersteller("h9") + "]")));
  std::optional<int> status = child.WaitExit(std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value()) << "import still waits with its value complete";
  EXPECT_EQ(*status, 0) << child.err();
  EXPECT_EQ(child.out(), "import: +1 eingefuegt, ~0 aktualisiert\n");
}

// Three million empty rows (9 MB of text), held as full-width rows, would
// take about 615 MB; within 256 MiB of address space they reach the merge,
// which refuses the first.
TEST_F(HostileDumpTest, MillionsOfEmptyRowsFitInLittleMemory) {
  SKIP_UNDER_ASAN();
  std::string rows = "{}";
  for (int i = 1; i < 3000000; ++i) rows += ",{}";
  CliResult r = RunWithMemoryLimit(dir_.path(), 256 * 1024, {"import"},
                                   DumpText("\"vorgang_position\": [" + rows + "]"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "fehler: vorgang_position: datensatz ohne id\n");
}

// Memory that runs out is an error with status 1, never an abort, and the
// store stays as it was: while a dump is read (a text larger than the
// memory left), and in any other command (operation input of that size).
TEST_F(HostileDumpTest, MemoryThatRunsOutIsAnError) {
  SKIP_UNDER_ASAN();
  const size_t kLimitKib = 96 * 1024;
  const std::string big(64 << 20, 'x');
  const std::string before = Export();
  CliResult r =
      RunWithMemoryLimit(dir_.path(), kLimitKib, {"import"},
                         DumpText(R"("hersteller": [{"id": "b", "name": ")" + big + "\"}]"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("fehler: zu wenig Arbeitsspeicher fuer den Dump (Byte ")) << r.err;

  r = RunWithMemoryLimit(dir_.path(), kLimitKib, {"vorgang", "add"},
                         R"({"typ": "install", "dienst": "d", "admin": ")" + big + "\"}");
  ExpectRefused(r, "fehler: zu wenig Arbeitsspeicher\n");
  EXPECT_EQ(Export(), before);
}

}  // namespace
}  // namespace korvane::test
