// The dump text byte for byte: member order, layout, number forms and string
// escapes; the catalogue against the schema; export -> import -> export.
#include <set>
#include <string>

#include "replication/catalogue.h"
#include "store/migrate.h"
#include "store/open.h"
#include "support/cli.h"
#include "support/refusal.h"
#include "support/temp_dir.h"

namespace korvane::test {
namespace {

// The tests fill a store with direct SQL, run the export command and compare status, standard
// error and output with literal text, so a change in layout, member order or escaping shows up as
// a failed comparison. InitStore comes first in each test of this fixture, because the SQL needs
// the tables to exist. The last test also feeds one store's dump to import in a second folder and
// exports again there. The catalogue test stands apart: it runs no command and checks the
// compiled-in table list against a schema built in memory.
class SyncExportTest : public CliTest {};

// Three lines open the dump (brace, version, tables), ten name the tables and two close it: 3 + 10
// + 2 = 15. A table without rows stays in the dump as [] instead of being left out.
TEST_F(SyncExportTest, EmptyStoreGivesTheFifteenLines) {
  InitStore();
  // Extra words after the command change neither the status nor the output.
  CliResult r = Run({"export", "ignored", "words"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\n"
            " \"version\": 1,\n"
            " \"tables\": {\n"
            "  \"artikel\": [],\n"
            "  \"deploy\": [],\n"
            "  \"hersteller\": [],\n"
            "  \"host\": [],\n"
            "  \"lager\": [],\n"
            "  \"lieferant\": [],\n"
            "  \"secret_ref\": [],\n"
            "  \"verkaeufer\": [],\n"
            "  \"vorgang\": [],\n"
            "  \"vorgang_position\": []\n"
            " }\n"
            "}\n");
}

// Every value kind: NULL, negative integer, reals in plain and exponent
// form, texts with every escape, a BLOB with a byte that is not UTF-8, an
// umlaut and 0x7F unchanged; ids in byte order ("0a" before "a0"); a
// soft-deleted row; lager without daten.
TEST_F(SyncExportTest, FixtureWithEveryValueKindAndEscape) {
  InitStore();
  SqlExec(db(), R"sql(
    PRAGMA foreign_keys = OFF;
    INSERT INTO hersteller (id, name, kommentar, erstellt_am, geaendert_am, geloescht_am) VALUES
      ('a0', 'Müller & Söhne',
       'Z1' || char(10) || 'T' || char(9) || '<b>' || char(8232) || '"\' || char(13, 8, 12),
       '2024-01-01 10:00:00', '2024-01-02 10:00:00', NULL),
      ('0a', X'41FF42', char(1, 127, 8233), '2024-01-01 10:00:00', '2024-01-03 10:00:00',
       '2024-01-03 10:00:00');
    INSERT INTO lager (id, artikel_id, speicher_art, daten, verweis, hash, groesse, erfasst_am,
                       geaendert_am) VALUES
      ('l1', 'x', 'datei', X'00FF', '/srv/a', 'h1', -42, '2024-01-01', '2024-01-01'),
      ('l2', 'x', 'datei', NULL, NULL, 'h2', 1.5, '2024-01-01', '2024-01-01'),
      ('l3', 'x', 'datei', NULL, NULL, 'h3', 1e21, '2024-01-01', '2024-01-01'),
      ('l4', 'x', 'datei', NULL, NULL, 'h4', 1.5e-7, '2024-01-01', '2024-01-01');
  )sql");
  // The four placeholders take groesse, hash, id and verweis in this order, which follows the
  // alphabetical order of the members. The ones for groesse and verweis have no quotes around
  // them, since a number or null stands bare; a verweis that is text has to bring its own quotes.
  const char* lager_row =
      "   {\n"
      "    \"artikel_id\": \"x\",\n"
      "    \"erfasst_am\": \"2024-01-01\",\n"
      "    \"geaendert_am\": \"2024-01-01\",\n"
      "    \"geloescht_am\": null,\n"
      "    \"groesse\": %s,\n"
      "    \"hash\": \"%s\",\n"
      "    \"id\": \"%s\",\n"
      "    \"speicher_art\": \"datei\",\n"
      "    \"verweis\": %s\n"
      "   }";
  // n gives both the hash and the id: "2" becomes h2 and l2. snprintf cuts off silently at 511
  // characters, so a longer row pattern needs a larger buffer.
  const auto lager = [&](const char* groesse, const char* n, const char* verweis) {
    char buffer[512];
    std::string hash = std::string("h") + n, id = std::string("l") + n;
    std::snprintf(buffer, sizeof buffer, lager_row, groesse, hash.c_str(), id.c_str(), verweis);
    return std::string(buffer);
  };
  // The reals show where the form changes: 1.5 stays plain, 1e21 gains a plus sign (1e+21) and
  // 1.5e-7 keeps its exponent. In the first kommentar the hex escape \x7f ends only because a
  // backslash follows; a hex digit there would be read as part of it.
  std::string expected =
      "{\n"
      " \"version\": 1,\n"
      " \"tables\": {\n"
      "  \"artikel\": [],\n"
      "  \"deploy\": [],\n"
      "  \"hersteller\": [\n"
      "   {\n"
      "    \"erstellt_am\": \"2024-01-01 10:00:00\",\n"
      "    \"geaendert_am\": \"2024-01-03 10:00:00\",\n"
      "    \"geloescht_am\": \"2024-01-03 10:00:00\",\n"
      "    \"id\": \"0a\",\n"
      "    \"kommentar\": \"\\u0001\x7f\\u2029\",\n"
      "    \"name\": \"A\\ufffdB\"\n"
      "   },\n"
      "   {\n"
      "    \"erstellt_am\": \"2024-01-01 10:00:00\",\n"
      "    \"geaendert_am\": \"2024-01-02 10:00:00\",\n"
      "    \"geloescht_am\": null,\n"
      "    \"id\": \"a0\",\n"
      "    \"kommentar\": \"Z1\\nT\\t\\u003cb\\u003e\\u2028\\\"\\\\\\r\\b\\f\",\n"
      "    \"name\": \"Müller \\u0026 Söhne\"\n"
      "   }\n"
      "  ],\n"
      "  \"host\": [],\n"
      "  \"lager\": [\n" +
      lager("-42", "1", "\"/srv/a\"") + ",\n" + lager("1.5", "2", "null") + ",\n" +
      lager("1e+21", "3", "null") + ",\n" + lager("1.5e-7", "4", "null") + "\n" +
      "  ],\n"
      "  \"lieferant\": [],\n"
      "  \"secret_ref\": [],\n"
      "  \"verkaeufer\": [],\n"
      "  \"vorgang\": [],\n"
      "  \"vorgang_position\": []\n"
      " }\n"
      "}\n";
  CliResult r = Run({"export"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

// Empty texts (a name typed as "", the empty change time of a row that came
// with a number there) are written as "" and merge back as they were.
TEST_F(SyncExportTest, EmptyTexts) {
  InitStore();
  SqlExec(db(),
          "INSERT INTO hersteller (id, name, kommentar, erstellt_am, geaendert_am) VALUES "
          "('e', '', '', '2024-01-01 10:00:00', '')");
  CliResult r = Run({"export"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("    \"geaendert_am\": \"\",\n"), std::string::npos) << r.out;
  // Both members are searched for as one piece, which also fixes that name follows kommentar and,
  // as the last member, has no comma.
  EXPECT_NE(r.out.find("    \"kommentar\": \"\",\n    \"name\": \"\"\n"), std::string::npos)
      << r.out;
  // The dump goes back into the store it came from, so the row is already there and unchanged, and
  // neither count rises.
  EXPECT_EQ(Run({"import"}, r.out).out, "import: +0 eingefuegt, ~0 aktualisiert\n");
}

TEST_F(SyncExportTest, FailureWritesNothing) {
  InitStore();
  // An infinite real has no JSON form; the table is read after others
  // whose rows are already formatted.
  SqlExec(db(),
          "PRAGMA foreign_keys = OFF;"
          "INSERT INTO hersteller (id, name) VALUES ('h', 'n');"
          "INSERT INTO lager (id, artikel_id, speicher_art, hash, groesse)"
          " VALUES ('l', 'x', 's', 'h', 1e999);");
  CliResult r = Run({"export"});
  // 1e999 is beyond the range of a double, so SQLite stores it as infinity. The message names the
  // table and the column.
  ExpectRefused(r, "fehler: lager.groesse: unendliche Zahl hat keine JSON-Form\n");

  // A store that lacks a catalogue table: the store's error names it.
  SqlExec(db(), "DELETE FROM lager; DROP TABLE vorgang_position;");
  // The infinite lager row had to be deleted first: lager comes before vorgang_position in the
  // dump, so its error would be met before the missing table.
  r = Run({"export"});
  ExpectRefused(r, "fehler: SQL logic error: no such table: vorgang_position (1)\n");
}

// The catalogue carries every column of every table but lager.daten, in the
// schema's order, and no other table than the schema's.
TEST(SyncCatalogueTest, MatchesTheSchema) {
  auto db = store::Open(":memory:", store::Mode::kShared);
  ASSERT_TRUE(db) << db.error().message();
  ASSERT_TRUE(store::Migrate(*db, store::SchemaFiles()).status.ok());
  std::set<std::string> schema_tables;
  auto tables = db->Prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
      "AND name <> '_migrations'");
  ASSERT_TRUE(tables);
  while (*tables->Step()) schema_tables.insert(std::string(tables->ColumnText(0)));
  std::set<std::string> catalogue_tables;
  for (const replication::SyncTable& table : replication::kSyncTables) {
    catalogue_tables.insert(std::string(table.name));
    auto info =
        db->Prepare("SELECT name FROM pragma_table_info('" + std::string(table.name) + "')");
    ASSERT_TRUE(info);
    std::vector<std::string> columns;
    while (*info->Step()) {
      if (info->ColumnText(0) != "daten") columns.emplace_back(info->ColumnText(0));
    }
    EXPECT_EQ(columns, std::vector<std::string>(table.columns.begin(), table.columns.end()))
        << table.name;
  }
  EXPECT_EQ(catalogue_tables, schema_tables);
}

// One row in every table with every reference filled, an integer beyond
// 2^53, umlauts, escapes and a soft-deleted row: the dump of the copy is the
// dump of the original, byte for byte.
TEST_F(SyncExportTest, RoundTripThroughAnEmptyStore) {
  InitStore();
  // Foreign keys are not switched off here, and each row comes after the rows it refers to. The
  // INSERTs name no columns, so a new column in the schema needs a value here too.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold: a detour through one would give
  // ...992.
  SqlExec(db(), R"sql(
    INSERT INTO hersteller VALUES ('he', 'Hersteller Ä', 'a"b\c', '2024-01-01 00:00:00',
                                   '2024-02-01 00:00:00', NULL);
    INSERT INTO lieferant VALUES ('li', 'Lieferant', NULL, '2024-01-01 00:00:00',
                                  '2024-01-01 00:00:00', '2024-03-01 00:00:00');
    INSERT INTO verkaeufer VALUES ('ve', 'Verkäufer', '<&>', '2024-01-01 00:00:00',
                                   '2024-01-01 00:00:00', NULL);
    INSERT INTO host VALUES ('ho', 'web1', 'amd64', 'debian', 'web', '10.0.0.1', NULL,
                             'Zeile' || char(10) || 'zwei' || char(8232), '2024-01-01 00:00:00',
                             '2024-01-01 00:00:00', NULL);
    INSERT INTO deploy VALUES ('de', 'neustart', NULL, '2024-01-01 00:00:00',
                               '2024-01-01 00:00:00', NULL);
    INSERT INTO artikel VALUES ('ar', 'nginx', '1.24', 'software', 'he', 'li', 'BSD', NULL,
                                NULL, '2024-01-01 00:00:00', '2024-01-01 00:00:00', NULL);
    INSERT INTO lager VALUES ('la', 'ar', 'datei', X'0102', '/srv', 'abc', 9007199254740993,
                              '2024-01-01 00:00:00', '2024-01-01 00:00:00', NULL),
                             ('lb', 'ar', 'datei', NULL, NULL, 'def', 2.5,
                              '2024-01-01 00:00:00', '2024-01-01 00:00:00', NULL);
    INSERT INTO vorgang VALUES ('vo', 'update', 'nginx', 'anna', 'ar', 'ar', 'erfolg', 've',
                                'ho', '2024-01-01 00:00:00', '2024-01-01 00:00:00', NULL);
    INSERT INTO vorgang_position VALUES ('vp', 'vo', 3, 'material', 'ar', 'Größe ändern',
                                         NULL, 'ok', 'gut', 'h', 'de', '2024-01-01 00:00:00',
                                         NULL);
    INSERT INTO secret_ref VALUES ('se', 'ho', 'nginx', 'tls', NULL, 'vault:tls', NULL, NULL,
                                   '2024-01-01 00:00:00', '2024-01-01 00:00:00', NULL);
  )sql");
  CliResult original = Run({"export"});
  ASSERT_EQ(original.status, 0) << original.err;

  TempDir other;
  RunOptions options{other.path(), original.out, {}};
  // No init runs in the second folder; import has to set up the store itself.
  CliResult imported = RunKorvane({"import"}, options);
  EXPECT_EQ(imported.status, 0) << imported.err;
  // Ten tables with one row each, and a second one in lager, make 11.
  EXPECT_EQ(imported.out, "import: +11 eingefuegt, ~0 aktualisiert\n");
  options.input.clear();
  CliResult copy = RunKorvane({"export"}, options);
  EXPECT_EQ(copy.out, original.out);

  const std::string copy_db = other / "korvane.db";
  // The dump leaves out daten, so comparing dumps says nothing about it: the row that held X'0102'
  // arrives with NULL. The storage classes are read from the copy as well, integer for the large
  // number and real for 2.5.
  EXPECT_EQ(
      SqlQuery(copy_db, "SELECT typeof(groesse), groesse, typeof(daten) FROM lager"),
      (std::vector<SqlRow>{{"integer", "9007199254740993", "null"}, {"real", "2.5", "null"}}));
  EXPECT_EQ(SqlValue(copy_db, "SELECT typeof(reihenfolge) FROM vorgang_position"), "integer");
}

// A large table is read in passes over ranges of ids; whatever the passes,
// every row comes once, in id order, and rows without an id come first
// (all in one pass when they reach a range's beginning).
TEST_F(SyncExportTest, LargeTablesComeWholeAndInIdOrder) {
  struct Case {
    const char* what;
    int rows, null_ids;
  };
  for (const Case& c : {Case{"one pass", 3000, 0}, Case{"three passes", 100000, 0},
                        Case{"ids missing in the first pass", 100000, 10},
                        Case{"ids missing where a pass would begin", 100000, 40000}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string store = dir / "k.db";
    {
      auto db = store::Open(store, store::Mode::kWrite);
      ASSERT_TRUE(db);
      ASSERT_TRUE(store::Migrate(*db, store::SchemaFiles()).status.ok());
    }
    SqlExec(store, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(c.rows) +
                       ") INSERT INTO hersteller (id, name) SELECT CASE WHEN i <= " +
                       std::to_string(c.null_ids) +
                       " THEN NULL ELSE lower(hex(randomblob(16))) END, 'h' || i FROM n");
    RunOptions options{dir.path(), "", {{"KORVANE_DB", store}}};
    CliResult r = RunKorvane({"export"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> ids;
    std::set<std::string> names;
    for (size_t at = 0; (at = r.out.find("\n    \"id\": ", at)) != std::string::npos;) {
      at += 11;
      ids.push_back(r.out.substr(at, r.out.find_first_of(",\n", at) - at));
    }
    for (size_t at = 0; (at = r.out.find("\n    \"name\": \"", at)) != std::string::npos;) {
      at += 14;
      names.insert(r.out.substr(at, r.out.find('"', at) - at));
    }
    ASSERT_EQ(ids.size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(names.size(), static_cast<size_t>(c.rows)) << "a row twice, another never";
    for (int i = 0; i < c.null_ids; ++i) ASSERT_EQ(ids[static_cast<size_t>(i)], "null") << i;
    for (size_t i = static_cast<size_t>(c.null_ids) + 1; i < ids.size(); ++i) {
      ASSERT_LT(ids[i - 1], ids[i]) << "at row " << i;
    }
    // The text is one dump: an import takes it whole (and refuses rows
    // without an id, which only a hand-made store holds).
    if (c.null_ids > 0) continue;
    TempDir other;
    RunOptions into{other.path(), r.out, {}};
    CliResult imported = RunKorvane({"import"}, into);
    EXPECT_EQ(imported.status, 0) << imported.err;
  }
}

}  // namespace
}  // namespace korvane::test
