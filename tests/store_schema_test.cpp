// The store: error texts, opening, migrations, the schema's triggers and
// indexes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "store/migrate.h"
#include "store/open.h"
#include "support/case_name.h"
#include "support/cli.h"

namespace korvane::store {
namespace {

using test::TempDir;

// The number in brackets is the result code as given, extended codes included: 2067 is 19 + 8 *
// 256, a constraint failure of the unique kind. SQLite's general text for the code goes in front
// only where the message does not already say it, so codes 26 and 5 show theirs once. Code 5 also
// gets its symbolic name at the end.
TEST(SqliteErrorText, Forms) {
  EXPECT_EQ(SqliteErrorText(2067, "UNIQUE constraint failed: host.name"),
            "constraint failed: UNIQUE constraint failed: host.name (2067)");
  EXPECT_EQ(SqliteErrorText(26, "file is not a database"), "file is not a database (26)");
  EXPECT_EQ(SqliteErrorText(5, "database is locked"), "database is locked (5) (SQLITE_BUSY)");
  EXPECT_EQ(SqliteErrorText(1, "no such table: x"), "SQL logic error: no such table: x (1)");
}

// Each test gets a store file of its own, migrated from nothing. Members are destroyed in reverse
// order, so db_ goes before the folder that holds its file.
class StoreTest : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp, and gtest then skips the test's body, so no test runs on a
  // half-made store.
  void SetUp() override {
    auto opened = Open(dir_ / "k.db", Mode::kShared);
    ASSERT_TRUE(opened) << opened.error().message();
    db_ = std::move(*opened);
    MigrateResult m = Migrate(db_, SchemaFiles());
    ASSERT_TRUE(m.status.ok()) << m.status.message();
    // The number of scripts a new store needs; a further migration script changes it.
    ASSERT_EQ(m.applied, 2);
  }
  // Returns the first column of the first row. It uses EXPECT because gtest's ASSERT macros work
  // only in functions that return void. A statement that cannot be prepared gives "", and a query
  // without a row fails the test.
  std::string Value(const std::string& sql) {
    auto stmt = db_.Prepare(sql);
    EXPECT_TRUE(stmt) << sql;
    if (!stmt) return "";
    auto row = stmt->Step();
    // Step's result is tested twice: first that the step succeeded, then that it found a row.
    EXPECT_TRUE(row && *row) << sql;
    return std::string(stmt->ColumnText(0));
  }
  TempDir dir_;
  Db db_;
};

TEST_F(StoreTest, ConnectionSettings) {
  EXPECT_EQ(Value("PRAGMA foreign_keys"), "1");
  EXPECT_EQ(Value("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(Value("PRAGMA busy_timeout"), "5000");
  // SQLite enforces foreign keys only on connections that ask for it, so the refused insert shows
  // the setting at work. 787 is 19 + 3 * 256, the foreign key kind of constraint failure.
  Status st = db_.Exec(
      "INSERT INTO vorgang_position (vorgang_id, reihenfolge, art, inhalt) "
      "VALUES ('nope', 1, 'material', 'x')");
  EXPECT_EQ(st.message(), "constraint failed: FOREIGN KEY constraint failed (787)");
}

// A connection for threads to share has SQLite's connection mutex; one for a
// single thread has none (every call would take it), and the same settings.
TEST_F(StoreTest, OneThreadConnectionHasNoMutex) {
  EXPECT_NE(sqlite3_db_mutex(db_.get()), nullptr);
  auto one = Open(dir_ / "k.db", Mode::kWrite);
  ASSERT_TRUE(one) << one.error().message();
  EXPECT_EQ(sqlite3_db_mutex(one->get()), nullptr);
  auto stmt = one->Prepare(
      "SELECT (SELECT foreign_keys FROM pragma_foreign_keys) || ' ' || "
      "(SELECT journal_mode FROM pragma_journal_mode)");
  ASSERT_TRUE(stmt && *stmt->Step());
  EXPECT_EQ(stmt->ColumnText(0), "1 wal");
}

// The dropped view serves as a marker: it would be back if a run with nothing to apply still
// created views.
TEST_F(StoreTest, MigrateAgainAppliesNothingAndKeepsViews) {
  ASSERT_TRUE(db_.Exec("DROP VIEW v_host_inventory").ok());
  MigrateResult again = Migrate(db_, SchemaFiles());
  EXPECT_TRUE(again.status.ok());
  EXPECT_EQ(again.applied, 0);
  EXPECT_EQ(Value("SELECT count(*) FROM sqlite_master WHERE name='v_host_inventory'"), "0");
}

TEST_F(StoreTest, TriggerRaisesChangeTimeUnlessTheUpdateWritesOne) {
  // Both times are given and lie far in the past, so a time set by the trigger cannot be mistaken
  // for them.
  ASSERT_TRUE(db_.Exec("INSERT INTO host (id,name,arch,os,erstellt_am,geaendert_am) VALUES "
                       "('h1','a','amd64','debian','2020-01-01 00:00:00','2020-01-01 00:00:00')")
                  .ok());
  EXPECT_EQ(Value("SELECT erstellt_am || '|' || geaendert_am FROM host"),
            "2020-01-01 00:00:00|2020-01-01 00:00:00");
  // datetime('now') gives text of the form YYYY-MM-DD HH:MM:SS, which sorts as time does. It
  // counts whole seconds, so the bounds must include equality.
  const std::string before = Value("SELECT datetime('now')");
  ASSERT_TRUE(db_.Exec("UPDATE host SET kommentar='x' WHERE id='h1'").ok());
  // The trigger's time lies between the moments before and after the update.
  EXPECT_EQ(Value("SELECT geaendert_am >= '" + before +
                  "' AND geaendert_am <= datetime('now') FROM host"),
            "1");
  // One time lies before the stored value and one after it, so a trigger that kept only later
  // times would fail here. The UPDATE needs no WHERE, as the store holds a single host.
  for (const char* time : {"2019-05-05 05:05:05", "2030-01-01 00:00:00"}) {
    ASSERT_TRUE(db_.Exec(std::string("UPDATE host SET geaendert_am='") + time + "'").ok());
    EXPECT_EQ(Value("SELECT geaendert_am FROM host"), time);
  }
}

// The same insert of h2 is tried twice: refused while h1 is live under that name, accepted once
// geloescht_am is set on h1.
TEST_F(StoreTest, UniqueIndexesCoverLiveRowsOnly) {
  ASSERT_TRUE(db_.Exec("INSERT INTO host (id,name,arch,os) VALUES ('h1','web','amd64','x')").ok());
  EXPECT_EQ(
      db_.Exec("INSERT INTO host (id,name,arch,os) VALUES ('h2','web','amd64','x')").message(),
      "constraint failed: UNIQUE constraint failed: host.name (2067)");
  ASSERT_TRUE(db_.Exec("UPDATE host SET geloescht_am='2024-01-01 00:00:00' WHERE id='h1'").ok());
  EXPECT_TRUE(db_.Exec("INSERT INTO host (id,name,arch,os) VALUES ('h2','web','amd64','x')").ok());
  // References without a host never collide.
  EXPECT_TRUE(db_.Exec("INSERT INTO secret_ref (dienst,name,speicher) VALUES ('d','n','s'),"
                       "('d','n','s')")
                  .ok());
}

// The host is already deleted when the reference is made, so the view must not filter its hosts by
// geloescht_am.
TEST_F(StoreTest, SecretViewShowsTheNameOfADeletedHost) {
  ASSERT_TRUE(db_.Exec("INSERT INTO host (id,name,arch,os,geloescht_am) VALUES "
                       "('h1','alt','amd64','x','2024-01-01 00:00:00');"
                       "INSERT INTO secret_ref (host_id,dienst,name,speicher) VALUES "
                       "('h1','d','n','s')")
                  .ok());
  EXPECT_EQ(Value("SELECT host FROM v_secret_inventory"), "alt");
}

// The second script creates table b before it fails, so b's absence shows that a script is undone
// as a whole. The first script stays applied and recorded, and applied counts it although the
// status is an error.
TEST(Migrate, AFailingScriptLeavesNothingAndCountsEarlierOnes) {
  TempDir dir;
  auto db = Open(dir / "k.db", Mode::kShared);
  ASSERT_TRUE(db);
  const EmbeddedFile files[] = {
      {"schema/0001-a.sql", "CREATE TABLE a (x);"},
      {"schema/0002-b.sql", "CREATE TABLE b (x); INSERT INTO nowhere VALUES (1);"},
      {"schema/sub/0003-c.sql", "CREATE TABLE c (x);"},
      {"other/0000.sql", "CREATE TABLE d (x);"},
  };
  MigrateResult m = Migrate(*db, files);
  EXPECT_EQ(m.applied, 1);
  EXPECT_EQ(m.status.message(),
            "migration schema/0002-b.sql: SQL logic error: no such table: nowhere (1)");
  auto names = db->Prepare("SELECT group_concat(name) FROM sqlite_master WHERE type='table'");
  ASSERT_TRUE(names && names->Step());
  EXPECT_EQ(names->ColumnText(0), "_migrations,a");
  auto recorded = db->Prepare("SELECT group_concat(name) FROM _migrations");
  ASSERT_TRUE(recorded && recorded->Step());
  EXPECT_EQ(recorded->ColumnText(0), "schema/0001-a.sql");
}

struct OpenFailureCase {
  // Also the test's name by way of NameFromWhat, so two cases must still differ after folding.
  const char* what;
  std::string name;  // in a folder that holds text.db, a file of text
  // A leading "{path}" stands for the full path, which is known only once the test has made its
  // folder.
  std::string expected;
};

class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailure, IsTheSqliteErrorUnwrapped) {
  const OpenFailureCase& c = GetParam();
  TempDir dir;
  // SQLite does not read a file when it merely opens it, so this case also needs Open to touch the
  // content before it reports success.
  test::WriteFile(dir / "text.db", "this is not a database file, just some text to fill a page");
  const std::string path = c.name.empty() ? dir.path() : dir / c.name;
  auto db = Open(path, Mode::kShared);
  ASSERT_FALSE(db) << path;
  std::string expected = c.expected;
  // 6 is the length of "{path}".
  if (expected.starts_with("{path}")) expected.replace(0, 6, path);
  EXPECT_EQ(db.error().message(), expected) << path;
  // A failed Open must not have created the missing folder on the way.
  EXPECT_FALSE(test::FileExists(dir / "missing"));
}

// The description "a file of text" gives the test
// Paths/OpenFailure.IsTheSqliteErrorUnwrapped/a_file_of_text.
INSTANTIATE_TEST_SUITE_P(
    Paths, OpenFailure,
    ::testing::Values(
        OpenFailureCase{"in a missing folder", "missing/k.db", "{path}: der Ordner fehlt"},
        OpenFailureCase{"a folder", "", "{path}: ist ein Ordner, keine Speicherdatei"},
        OpenFailureCase{"a file of text", "text.db", "file is not a database (26)"}),
    test::NameFromWhat());

}  // namespace
}  // namespace korvane::store
