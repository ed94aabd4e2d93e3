// What an import or a sync says on standard error about the merged result:
// an operation "erfolg" left without an "ok" item, a live secret reference
// on a retired host, rows stamped far in the future. The merge itself, its
// counts line and the status stay as they are.
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/cli.h"

namespace korvane::test {
namespace {

// The store every case starts from: host web1 with a secret reference, an
// operation "erfolg" on it whose item 1 is "ok" and item 2 "offen".
constexpr const char* kStore = R"sql(
  INSERT INTO host (id, name, arch, os, geaendert_am)
    VALUES ('ho1aaaaaaaaaaaaa', 'web1', 'amd64', 'debian', '2024-01-01 00:00:00');
  INSERT INTO secret_ref (id, host_id, dienst, name, speicher, geaendert_am)
    VALUES ('se1aaaaaaaaaaaaa', 'ho1aaaaaaaaaaaaa', 'postgres', 'app', 'vault', '2024-01-01 00:00:00');
  INSERT INTO vorgang (id, typ, dienst, admin, status, host_id, geaendert_am)
    VALUES ('vo1aaaaaaaaaaaaa', 'install', 'nginx', 'jo', 'erfolg', 'ho1aaaaaaaaaaaaa',
            '2024-01-01 00:00:00');
  INSERT INTO vorgang_position (id, vorgang_id, reihenfolge, art, inhalt, status, geaendert_am)
    VALUES ('po1aaaaaaaaaaaaa', 'vo1aaaaaaaaaaaaa', 1, 'material', 'eins', 'ok', '2024-01-01 00:00:00'),
           ('po2aaaaaaaaaaaaa', 'vo1aaaaaaaaaaaaa', 2, 'material', 'zwei', 'offen', '2024-01-01 00:00:00');
)sql";

// Builds the JSON object of one vorgang_position row. The vorgang_id is fixed to the operation in
// kStore, so with id po1... or po2... the object stands for a newer, older or tied copy of a row
// the store already has. The arguments are pasted in without escaping, so they must not contain
// quotes or backslashes.
std::string Position(const char* id, int number, const char* status, const char* time) {
  return std::string(R"({"id": ")") + id +
         R"(", "vorgang_id": "vo1aaaaaaaaaaaaa", "reihenfolge": )" + std::to_string(number) +
         R"(, "art": "material", "inhalt": "x", "status": ")" + status + R"(", "geaendert_am": ")" +
         time + R"("})";
}

// Carries the id of web1 from kStore, so the import updates that row instead of adding one, and
// its February change time beats the stored January one. It is a bare JSON member without outer
// braces, which lets a case append further tables after a comma.
const std::string kHostRetired =
    R"("host": [{"id": "ho1aaaaaaaaaaaaa", "name": "web1", "arch": "amd64", "os": "debian",
       "erstellt_am": "2024-01-01 00:00:00", "geaendert_am": "2024-02-01 00:00:00",
       "geloescht_am": "2024-02-01 00:00:00"}])";

// One dump and what importing it into kStore must print.
struct WarningCase {
  // Turned into the test's name by NameFromWhat(), so it must differ from case to case: gtest
  // refuses duplicate names within a suite.
  const char* what;
  std::string tables;  // the dump's tables
  // Inserted and updated rows as "+N/~M"; the test splits the text at the slash, so the slash must
  // be there.
  const char* counts;
  // The whole of standard error, line ends included. Empty means the import must stay silent.
  std::string warnings;
};

// The cases come in pairs of loud and quiet: a row that triggers a warning, and a similar one that
// must not. Ids appear in the warnings cut to their first 12 characters, so 4c326d5ab8305e6e... is
// expected as 4c326d5ab830.
std::vector<WarningCase> WarningCases() {
  // In the tie case both copies of item 1 carry 2024-01-01 00:00:00, and the expected ~1 says that
  // the incoming "offen" replaces the stored "ok". In the case of the new reference, se0... is the
  // one insert, while the host and se1... are the two updates; se1... is retired by the same dump,
  // so only se0... is named. In the clock case two of three rows lie ahead, and hz1... is named
  // first although hz2... precedes it in the dump.
  return {
      {"the one ok item turns open",
       R"("vorgang_position": [)" +
           Position("po1aaaaaaaaaaaaa", 1, "offen", "2024-02-01 00:00:00") + "]",
       "+0/~1", "warnung: vorgang vo1aaaaaaaaa: status \"erfolg\" ohne Position \"ok\"\n"},
      {"the one ok item loses a tie to an open copy",
       R"("vorgang_position": [)" +
           Position("po1aaaaaaaaaaaaa", 1, "offen", "2024-01-01 00:00:00") + "]",
       "+0/~1", "warnung: vorgang vo1aaaaaaaaa: status \"erfolg\" ohne Position \"ok\"\n"},
      {"another item turns ok as the first turns open",
       R"("vorgang_position": [)" +
           Position("po1aaaaaaaaaaaaa", 1, "offen", "2024-02-01 00:00:00") + "," +
           Position("po2aaaaaaaaaaaaa", 2, "ok", "2024-02-01 00:00:00") + "]",
       "+0/~2", ""},
      {"the host is retired under its live reference", kHostRetired, "+0/~1",
       "warnung: Secret-Referenz postgres/app (se1aaaaaaaaa) auf stillgelegtem host \"web1\"\n"},
      {"a new reference arrives on a retired host",
       kHostRetired +
           R"(, "secret_ref": [{"id": "se0aaaaaaaaaaaaa", "host_id": "ho1aaaaaaaaaaaaa",
              "dienst": "apache", "name": "root", "speicher": "vault", "erstellt_am": "e",
              "geaendert_am": "2024-01-01 00:00:00"},
             {"id": "se1aaaaaaaaaaaaa", "host_id": "ho1aaaaaaaaaaaaa", "dienst": "postgres",
              "name": "app", "speicher": "vault", "erstellt_am": "e", "geaendert_am": "2024-02-01 00:00:00",
              "geloescht_am": "2024-02-01 00:00:00"}])",
       "+1/~2",
       "warnung: Secret-Referenz apache/root (se0aaaaaaaaa) auf stillgelegtem host \"web1\"\n"},
      {"rows from a clock years ahead",
       R"("hersteller": [{"id": "hz2aaaaaaaaaaaaa", "name": "b", "erstellt_am": "e", "geaendert_am": "2031-01-01 00:00:00"},
                         {"id": "hz1aaaaaaaaaaaaa", "name": "a", "erstellt_am": "e", "geaendert_am": "2031-05-01 00:00:00"},
                         {"id": "hz3aaaaaaaaaaaaa", "name": "c", "erstellt_am": "e", "geaendert_am": "2024-05-01 00:00:00"}])",
       "+3/~0",
       "warnung: hersteller: 2 Datensaetze mit geaendert_am in der Zukunft (erster: hz1aaaaaaaaa, "
       "2031-05-01 00:00:00)\n"},
      // The ids of variables and memberships are derived from host and key
      // (or group).
      {"a new variable and membership arrive on a retired host",
       kHostRetired +
           R"(, "host_variable": [{"id": "8749a77c1c8c593994bd23f2a7f85b56", "host_id": "ho1aaaaaaaaaaaaa",
              "schluessel": "ansible_user", "wert": "deploy", "erstellt_am": "e",
              "geaendert_am": "2024-01-01 00:00:00"}],
             "host_gruppe": [{"id": "4c326d5ab8305e6ea6c673b5d4678be0", "host_id": "ho1aaaaaaaaaaaaa",
              "gruppe": "web", "erstellt_am": "e", "geaendert_am": "2024-01-01 00:00:00"},
              {"id": "706bbbb874a254178a1913140b63b8d9", "host_id": "ho1aaaaaaaaaaaaa", "gruppe": "db",
              "erstellt_am": "e", "geaendert_am": "2024-02-01 00:00:00",
              "geloescht_am": "2024-02-01 00:00:00"}])",
       "+3/~1",
       "warnung: Gruppe web (4c326d5ab830) auf stillgelegtem host \"web1\"\n"
       "warnung: Variable ansible_user (8749a77c1c8c) auf stillgelegtem host \"web1\"\n"
       "warnung: Secret-Referenz postgres/app (se1aaaaaaaaa) auf stillgelegtem host \"web1\"\n"},
      {"rows of the past are no warning",
       R"("hersteller": [{"id": "hz1aaaaaaaaaaaaa", "name": "a", "erstellt_am": "e", "geaendert_am": "2024-05-01 00:00:00"}])",
       "+1/~0", ""},
  };
}

// CliTest supplies the store and the command runner, and WithParamInterface adds only the
// parameter, so the two can be combined without a second test base class.
class ImportWarnings : public CliTest, public ::testing::WithParamInterface<WarningCase> {
 protected:
  // Runs before every case, so no case sees rows merged by another.
  void SetUp() override {
    // Must come before the inserts, because kStore holds rows only and creates no tables.
    InitStore();
    // Writes by SQL rather than by commands, so that ids and change times are exactly the ones the
    // dumps are built to beat or to tie with.
    SqlExec(db(), kStore);
  }
};

// Imports the dump twice and compares the complete output both times, so an extra line fails the
// test just as a missing one does.
TEST_P(ImportWarnings, NameWhatTheMergeLeft) {
  const WarningCase& c = GetParam();
  CliResult r = Run({"import"}, DumpText(c.tables));
  // Warnings do not turn the import into a failure: the status is 0 in the loud cases too.
  EXPECT_EQ(r.status, 0);
  std::string counts(c.counts);
  // For "+1/~2" the slash is at position 2, which gives "+1" and "~2" and so the line "import: +1
  // eingefuegt, ~2 aktualisiert".
  EXPECT_EQ(r.out, "import: " + counts.substr(0, counts.find('/')) + " eingefuegt, " +
                       counts.substr(counts.find('/') + 1) + " aktualisiert\n");
  EXPECT_EQ(r.err, c.warnings);
  // The same dump again touches nothing and so says nothing.
  r = Run({"import"}, DumpText(c.tables));
  EXPECT_EQ(r.out, "import: +0 eingefuegt, ~0 aktualisiert\n");
  // The state warned about is still in the store, for instance an operation "erfolg" without an
  // "ok" item. A warning therefore depends on the rows this run changed, not on the store as a
  // whole.
  EXPECT_EQ(r.err, "");
}

// ValuesIn copies the vector, so passing the temporary returned by WarningCases() is fine.
INSTANTIATE_TEST_SUITE_P(Dumps, ImportWarnings, ::testing::ValuesIn(WarningCases()),
                         NameFromWhat());

// A sync reports what both halves left behind once: here each copy retired
// one side of the gate, and both end with an operation "erfolg" without
// an "ok" item.
class SyncWarnings : public CliTest {};

// Each copy on its own keeps one "ok" item; only the merge of the two loses both. That is why
// neither side could have warned before the sync.
TEST_F(SyncWarnings, EachLineOnce) {
  InitStore();
  SqlExec(db(), kStore);
  const std::string peer = dir_ / "peer.db";
  // The first sync gives the peer the same rows, which the UPDATE on the peer below relies on. It
  // is an ASSERT because nothing after it means anything without them.
  ASSERT_EQ(Run({"sync", peer}).status, 0);
  // Here item 2 becomes "ok" on 1 February and item 1 "offen" on 2 February, so this copy still
  // has an "ok" item.
  SqlExec(db(),
          "UPDATE vorgang_position SET status = 'ok', geaendert_am = '2024-02-01 00:00:00'"
          " WHERE reihenfolge = 2;"
          "UPDATE vorgang_position SET status = 'offen', geaendert_am = '2024-02-02 00:00:00'"
          " WHERE reihenfolge = 1;");
  // The peer still has item 1 as "ok" from 1 January and only reopens item 2, on 3 February, later
  // than the change made to it here.
  SqlExec(peer,
          "UPDATE vorgang_position SET status = 'offen', geaendert_am = '2024-02-03 00:00:00'"
          " WHERE reihenfolge = 2;");
  CliResult r = Run({"sync", peer});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Sync mit " + peer + ":  herein +0/~1  \u00b7  hinaus +0/~1\n");
  // Both copies now have the two items "offen", yet the line is expected a single time.
  EXPECT_EQ(r.err, "warnung: vorgang vo1aaaaaaaaa: status \"erfolg\" ohne Position \"ok\"\n");
}

}  // namespace
}  // namespace korvane::test
