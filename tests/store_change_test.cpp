// The store's time format, and changes of live rows by commands: each change
// gets a change time strictly later than the row's previous one, deleted
// rows are never touched.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store/change.h"
#include "support/case_name.h"
#include "support/memory_store.h"

namespace korvane::store {
namespace {

struct TimeCase {
  const char* what;
  const char* text;
  // Expected results of IsStoreTime with its second argument false and true. Permitting a fraction
  // only widens what is accepted, so a text that is plain has both set.
  bool plain, with_fraction;
};

class StoreTime : public ::testing::TestWithParam<TimeCase> {};

// Asks about each text in both modes, so a fraction has to be refused in one and accepted in the
// other.
TEST_P(StoreTime, OnlyTheStoreFormat) {
  const TimeCase& c = GetParam();
  EXPECT_EQ(IsStoreTime(c.text, false), c.plain) << c.text;
  EXPECT_EQ(IsStoreTime(c.text, true), c.with_fraction) << c.text;
}

// Besides the shape, the calendar counts: 1900 is divisible by 100 but not by 400 and has no 29
// February, while 2000 is divisible by 400 and has one. Second 60 is refused, so leap seconds
// cannot be written.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoreTime,
    ::testing::Values(
        TimeCase{"plain", "2025-06-01 12:00:00", true, true},
        TimeCase{"end of a year", "1999-12-31 23:59:59", true, true},
        TimeCase{"fraction of one digit", "2025-06-01 12:00:00.5", false, true},
        TimeCase{"fraction of six digits", "2025-06-01 12:00:00.123456", false, true},
        TimeCase{"point without fraction", "2025-06-01 12:00:00.", false, false},
        TimeCase{"letter after the fraction", "2025-06-01 12:00:00.5x", false, false},
        TimeCase{"trailing blank", "2025-06-01 12:00:00 ", false, false},
        TimeCase{"T between date and time", "2025-06-01T12:00:00", false, false},
        TimeCase{"without seconds", "2025-06-01 12:00", false, false},
        TimeCase{"month of one digit", "2025-6-01 12:00:00", false, false},
        TimeCase{"month 13", "2025-13-01 12:00:00", false, false},
        TimeCase{"month 0", "2025-00-01 12:00:00", false, false},
        TimeCase{"day 32", "2025-06-32 12:00:00", false, false},
        TimeCase{"31 February", "2026-02-31 10:00:00", false, false},
        TimeCase{"31 April", "2026-04-31 10:00:00", false, false},
        TimeCase{"30 April", "2026-04-30 10:00:00", true, true},
        TimeCase{"29 February of a leap year", "2024-02-29 10:00:00", true, true},
        TimeCase{"29 February of a common year", "2025-02-29 10:00:00", false, false},
        TimeCase{"29 February 1900, no leap year", "1900-02-29 10:00:00", false, false},
        TimeCase{"29 February 2000, a leap year", "2000-02-29 10:00:00.5", false, true},
        TimeCase{"hour 24", "2025-06-01 24:00:00", false, false},
        TimeCase{"minute 60", "2025-06-01 12:60:00", false, false},
        TimeCase{"second 60", "2025-06-01 12:00:60", false, false},
        TimeCase{"a word", "gestern", false, false}, TimeCase{"empty", "", false, false}),
    test::NameFromWhat());

struct DateCase {
  const char* what;
  const char* text;
  bool date;
};

class StoreDate : public ::testing::TestWithParam<DateCase> {};

// The text is streamed into the failure message because the bare true or false would not tell
// which one was judged wrongly.
TEST_P(StoreDate, OnlyRealCalendarDays) {
  EXPECT_EQ(IsStoreDate(GetParam().text), GetParam().date) << GetParam().text;
}

// "2026-03-31 00:00:00" is a valid store time but no store date: the two checks do not stand in
// for each other.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoreDate,
    ::testing::Values(DateCase{"a day", "2026-03-31", true},
                      DateCase{"29 February of a leap year", "2028-02-29", true},
                      DateCase{"30 February", "2026-02-30", false},
                      DateCase{"31 June", "2026-06-31", false},
                      DateCase{"month 13", "2026-13-01", false},
                      DateCase{"with a time", "2026-03-31 00:00:00", false},
                      DateCase{"day of one digit", "2026-03-1", false},
                      DateCase{"dots", "31.03.2026", false}, DateCase{"empty", "", false}),
    test::NameFromWhat());

class ChangeTest : public test::MemoryStoreTest {
 protected:
  // Returns the first column of the first row as text, with "NULL" for a null. If the query fails
  // or has no row, it records a test failure and returns "?". ASSERT macros cannot be used here,
  // as they need a function returning void.
  std::string Value(const std::string& sql) {
    auto stmt = db_.Prepare(sql);
    EXPECT_TRUE(stmt);
    // EXPECT_TRUE does not stop the function, so the result is tested again before it is
    // dereferenced.
    if (!stmt) return "?";
    auto row = stmt->Step();
    EXPECT_TRUE(row && *row) << sql;
    if (!row || !*row) return "?";
    return stmt->ColumnIsNull(0) ? "NULL" : std::string(stmt->ColumnText(0));
  }
};

// The change time: the clock when it is later than the previous time, else
// one second past it; a previous text that is no time gives way to the clock.
struct ChangeTimeCase {
  const char* what;
  std::string previous;
  // An exact time can be expected only where the previous time lies ahead of the clock; otherwise
  // the test checks a range.
  std::string expected;  // "now": the clock's time (or a second later, if it ticked)
};

class StoreChangeTime : public ChangeTest, public ::testing::WithParamInterface<ChangeTimeCase> {};

// Gives one row the previous time, changes its comment and reads back the change time along with
// the columns that must stay.
TEST_P(StoreChangeTime, IsLaterThanTheOneBefore) {
  const ChangeTimeCase& c = GetParam();
  // Read before the change, as the lower bound for the case "now".
  const std::string now = Value("SELECT datetime('now')");
  const ColumnValue comment[] = {{"kommentar", "neu"}};
  // The table is emptied first because the queries below have no WHERE and must find this row
  // alone.
  ASSERT_TRUE(
      db_.Exec("DELETE FROM hersteller; INSERT INTO hersteller (id,name,kommentar,erstellt_am,"
               "geaendert_am) VALUES ('h1','a','alt','2019-01-01 00:00:00','" +
               c.previous + "')")
          .ok());
  auto changed = ChangeLiveRows(db_, "hersteller", "id", "h1", comment);
  ASSERT_TRUE(changed) << changed.error().message();
  EXPECT_EQ(*changed, 1);
  const std::string time = Value("SELECT geaendert_am FROM hersteller");
  if (c.expected == "now") {
    // Comparing as text is enough: with fixed-width fields from year to second, text order is time
    // order. The second bound is read after the change, so a clock tick in between does no harm.
    EXPECT_GE(time, now);
    EXPECT_LE(time, Value("SELECT datetime('now')"));
  } else {
    EXPECT_EQ(time, c.expected);
  }
  // The new comment is in, the creation time is kept and the row is still live, shown by the final
  // 1.
  EXPECT_EQ(Value("SELECT kommentar || '|' || erstellt_am || '|' || (geloescht_am IS NULL) FROM "
                  "hersteller"),
            "neu|2019-01-01 00:00:00|1");
}

// 2999-01-01 00:00:59.75 becomes 00:01:00: the fraction is dropped and one second added, which is
// still later than before. A time written with a T is no store time, so the clock is used even
// though its year is 2999.
INSTANTIATE_TEST_SUITE_P(
    PreviousTimes, StoreChangeTime,
    ::testing::Values(
        ChangeTimeCase{"in the past", "2020-01-01 00:00:00", "now"},
        ChangeTimeCase{"ahead of the clock", "2999-01-01 00:00:00", "2999-01-01 00:00:01"},
        ChangeTimeCase{"ahead with a fraction", "2999-01-01 00:00:59.75", "2999-01-01 00:01:00"},
        ChangeTimeCase{"ahead at the end of a year", "2999-12-31 23:59:59", "3000-01-01 00:00:00"},
        ChangeTimeCase{"a word", "gestern", "now"},
        ChangeTimeCase{"with a T", "2999-01-01T00:00:00", "now"}),
    test::NameFromWhat());

// p1 lies ahead of the clock, p2 in the past, and p3 is already deleted, so one call has to treat
// three rows of the same operation differently.
TEST_F(ChangeTest, RetiringMarksLiveRowsWithTheirNewChangeTime) {
  ASSERT_TRUE(
      db_.Exec("INSERT INTO vorgang (id,typ,dienst,admin) VALUES ('v1','update','d','jo');"
               "INSERT INTO vorgang_position (id,vorgang_id,reihenfolge,art,inhalt,geaendert_am,"
               "geloescht_am) VALUES ('p1','v1',1,'material','x','2999-01-01 00:00:00',NULL),"
               "('p2','v1',2,'material','y','2020-01-01 00:00:00',NULL),"
               "('p3','v1',3,'material','z','2020-01-01 00:00:00','2020-01-01 00:00:00')")
          .ok());
  auto retired = RetireLiveRows(db_, "vorgang_position", "vorgang_id", "v1");
  ASSERT_TRUE(retired) << retired.error().message();
  // Counts p1 and p2 only; p3 matches the operation but is not live.
  EXPECT_EQ(*retired, 2);
  // The deletion mark and the change time are the same value, here one second past the previous
  // time.
  EXPECT_EQ(Value("SELECT geaendert_am || '|' || geloescht_am FROM vorgang_position WHERE id='p1'"),
            "2999-01-01 00:00:01|2999-01-01 00:00:01");
  // The clock's value is not known here, so the query checks that both columns agree and lie after
  // the old time.
  EXPECT_EQ(Value("SELECT geaendert_am = geloescht_am AND geaendert_am > '2020-01-01 00:00:00'"
                  " FROM vorgang_position WHERE id='p2'"),
            "1");
  // Deleted rows stay exactly as they were.
  EXPECT_EQ(Value("SELECT geaendert_am || '|' || geloescht_am FROM vorgang_position WHERE id='p3'"),
            "2020-01-01 00:00:00|2020-01-01 00:00:00");
  // Addressing a deleted row by its id is no error; it succeeds with a count of 0.
  auto again = ChangeLiveRows(db_, "vorgang_position", "id", "p3", {});
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0);
}

// A row whose change time has no later one the store can write refuses
// every kind of change, naming itself, and stays as it was: falling back to
// the clock would let the older copies win against the change.
struct LastTimeCase {
  const char* what;
  std::string previous;
  // The kind of change is a function, so setting, retiring and computing a time all go through the
  // same checks.
  std::function<Status(Db&)> change;
};

class StoreLastChangeTime : public ChangeTest,
                            public ::testing::WithParamInterface<LastTimeCase> {};

// Compares both the message and the stored row, since a refusal that had already written something
// would be no refusal.
TEST_P(StoreLastChangeTime, RefusesTheChange) {
  const LastTimeCase& c = GetParam();
  ASSERT_TRUE(db_.Exec("INSERT INTO hersteller (id,name,kommentar,geaendert_am) VALUES "
                       "('h1234567890abcdef','a','alt','" +
                       c.previous + "')")
                  .ok());
  Status st = c.change(db_);
  // The row is named by its table and the first 12 characters of its id: h1234567890abcdef appears
  // as h1234567890a.
  EXPECT_EQ(st.message(), "hersteller h1234567890a: geaendert_am \"" + c.previous +
                              "\" laesst keine spaetere Aenderungszeit zu; nichts geaendert");
  EXPECT_EQ(Value("SELECT kommentar || '|' || geaendert_am || '|' || (geloescht_am IS NULL) FROM "
                  "hersteller"),
            "alt|" + c.previous + "|1");
}

Status ChangeComment(Db& db) {
  const ColumnValue comment[] = {{"kommentar", "neu"}};
  return ChangeLiveRows(db, "hersteller", "id", "h1234567890abcdef", comment).error();
}
// Selects by name instead of id, and the message still has to give the id.
Status Retire(Db& db) { return RetireLiveRows(db, "hersteller", "name", "a").error(); }
// Only asks for the next change time and writes nothing itself, so the refusal must already come
// from NextChangeTime, before any row is touched.
Status RetireTogether(Db& db) {
  const LiveRows rows[] = {{"hersteller", "name", "a"}};
  return NextChangeTime(db, rows).error();
}

// One second after 9999-12-31 23:59:59 would need a five-digit year, which the format has no room
// for and which would sort before "9999" as text. The fraction .5 does not help: the next whole
// second is the same one.
INSTANTIATE_TEST_SUITE_P(
    Changes, StoreLastChangeTime,
    ::testing::Values(LastTimeCase{"set", "9999-12-31 23:59:59", ChangeComment},
                      LastTimeCase{"retire", "9999-12-31 23:59:59", Retire},
                      LastTimeCase{"one time for several rows", "9999-12-31 23:59:59",
                                   RetireTogether},
                      LastTimeCase{"with a fraction", "9999-12-31 23:59:59.5", ChangeComment}),
    test::NameFromWhat());

}  // namespace
}  // namespace korvane::store
