// The store's time format, and changes of live rows by commands: each change
// gets a change time strictly later than the row's previous one, deleted
// rows are never touched.
#include <gtest/gtest.h>

#include "store/change.h"
#include "support/memory_store.h"

namespace korvane::store {
namespace {

TEST(StoreTime, OnlyTheStoreFormat) {
  struct Case {
    const char* text;
    bool plain, with_fraction;
  };
  const Case cases[] = {
      {"2025-06-01 12:00:00", true, true},
      {"1999-12-31 23:59:59", true, true},
      {"2025-06-01 12:00:00.5", false, true},
      {"2025-06-01 12:00:00.123456", false, true},
      {"2025-06-01 12:00:00.", false, false},
      {"2025-06-01 12:00:00.5x", false, false},
      {"2025-06-01 12:00:00 ", false, false},
      {"2025-06-01T12:00:00", false, false},
      {"2025-06-01 12:00", false, false},
      {"2025-6-01 12:00:00", false, false},
      {"2025-13-01 12:00:00", false, false},
      {"2025-00-01 12:00:00", false, false},
      {"2025-06-32 12:00:00", false, false},
      {"2025-06-01 24:00:00", false, false},
      {"2025-06-01 12:60:00", false, false},
      {"2025-06-01 12:00:60", false, false},
      {"gestern", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsStoreTime(c.text, false), c.plain) << c.text;
    EXPECT_EQ(IsStoreTime(c.text, true), c.with_fraction) << c.text;
  }
}

class ChangeTest : public test::MemoryStoreTest {
 protected:
  std::string Value(const std::string& sql) {
    auto stmt = db_.Prepare(sql);
    EXPECT_TRUE(stmt);
    if (!stmt) return "?";
    auto row = stmt->Step();
    EXPECT_TRUE(row && *row) << sql;
    if (!row || !*row) return "?";
    return stmt->ColumnIsNull(0) ? "NULL" : std::string(stmt->ColumnText(0));
  }
};

// The change time: the clock when it is later than the previous time, else
// one second past it; a previous text that is no time gives way to the clock.
TEST_F(ChangeTest, EveryChangeIsLaterThanTheOneBefore) {
  const std::string now = Value("SELECT datetime('now')");
  struct Case {
    std::string previous;
    std::string expected;  // "now": the clock's time (or a second later, if it ticked)
  };
  const Case cases[] = {
      {"2020-01-01 00:00:00", "now"},
      {"2999-01-01 00:00:00", "2999-01-01 00:00:01"},
      {"2999-01-01 00:00:59.75", "2999-01-01 00:01:00"},
      {"2999-12-31 23:59:59", "3000-01-01 00:00:00"},
      {"gestern", "now"},
      {"2999-01-01T00:00:00", "now"},
  };
  const ColumnValue comment[] = {{"kommentar", "neu"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.previous);
    ASSERT_TRUE(db_.Exec("DELETE FROM hersteller; INSERT INTO hersteller (id,name,kommentar,erstellt_am,"
                         "geaendert_am) VALUES ('h1','a','alt','2019-01-01 00:00:00','" + c.previous + "')")
                    .ok());
    auto changed = ChangeLiveRows(db_, "hersteller", "id", "h1", comment);
    ASSERT_TRUE(changed) << changed.error().message();
    EXPECT_EQ(*changed, 1);
    const std::string time = Value("SELECT geaendert_am FROM hersteller");
    if (c.expected == "now") {
      EXPECT_GE(time, now);
      EXPECT_LE(time, Value("SELECT datetime('now')"));
    } else {
      EXPECT_EQ(time, c.expected);
    }
    EXPECT_EQ(Value("SELECT kommentar || '|' || erstellt_am || '|' || (geloescht_am IS NULL) FROM hersteller"),
              "neu|2019-01-01 00:00:00|1");
  }
}

TEST_F(ChangeTest, RetiringMarksLiveRowsWithTheirNewChangeTime) {
  ASSERT_TRUE(db_.Exec("INSERT INTO vorgang (id,typ,dienst,admin) VALUES ('v1','update','d','jo');"
                       "INSERT INTO vorgang_position (id,vorgang_id,reihenfolge,art,inhalt,geaendert_am,"
                       "geloescht_am) VALUES ('p1','v1',1,'material','x','2999-01-01 00:00:00',NULL),"
                       "('p2','v1',2,'material','y','2020-01-01 00:00:00',NULL),"
                       "('p3','v1',3,'material','z','2020-01-01 00:00:00','2020-01-01 00:00:00')")
                  .ok());
  auto retired = RetireLiveRows(db_, "vorgang_position", "vorgang_id", "v1");
  ASSERT_TRUE(retired) << retired.error().message();
  EXPECT_EQ(*retired, 2);
  EXPECT_EQ(Value("SELECT geaendert_am || '|' || geloescht_am FROM vorgang_position WHERE id='p1'"),
            "2999-01-01 00:00:01|2999-01-01 00:00:01");
  EXPECT_EQ(Value("SELECT geaendert_am = geloescht_am AND geaendert_am > '2020-01-01 00:00:00'"
                  " FROM vorgang_position WHERE id='p2'"),
            "1");
  // Deleted rows stay exactly as they were.
  EXPECT_EQ(Value("SELECT geaendert_am || '|' || geloescht_am FROM vorgang_position WHERE id='p3'"),
            "2020-01-01 00:00:00|2020-01-01 00:00:00");
  auto again = ChangeLiveRows(db_, "vorgang_position", "id", "p3", {});
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0);
}

}  // namespace
}  // namespace korvane::store
