// Moving a store time by whole days gives what SQLite's datetime(t, '+N
// days') gives, at month and year ends, leap days and the last day SQLite
// names; texts of any other form, and results past that day, are left to
// SQLite (nothing).
#include "auswertung/days_later.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "store/open.h"

namespace korvane::auswertung {
namespace {

std::optional<std::string> SqliteDaysLater(store::Db& db, const std::string& stamp, int64_t days) {
  auto stmt = db.Prepare("SELECT datetime(?1, printf('+%d days', ?2))", {stamp, days});
  EXPECT_TRUE(stmt) << stmt.error().message();
  if (!stmt) return std::nullopt;
  auto row = stmt->Step();
  EXPECT_TRUE(row && *row);
  return std::string(stmt->ColumnText(0));
}

TEST(DaysLater, MovesAsSqliteDoes) {
  auto db = store::Open(":memory:", store::Mode::kRead);
  ASSERT_TRUE(db) << db.error().message();
  const std::pair<const char*, int64_t> cases[] = {
      {"2026-03-14 09:26:53", 30},   {"2026-03-14 09:26:53", 0},
      {"2026-01-31 23:59:59", 1},    {"2026-01-31 00:00:00", 29},
      {"2024-02-28 12:00:00", 1},    {"2023-02-28 12:00:00", 1},
      {"2000-02-28 00:00:00", 1},    {"1900-02-28 00:00:00", 1},
      {"2026-12-31 23:00:00", 1},    {"0000-01-01 00:00:00", 400},
      {"2026-06-30 01:02:03", 3650}, {"9999-12-30 00:00:00", 1},
      {"1970-01-01 00:00:00", 180},  {"2026-07-15 08:00:00", 2932896 - 20649},
  };
  for (const auto& [stamp, days] : cases) {
    EXPECT_EQ(DaysLater(stamp, days), SqliteDaysLater(*db, stamp, days)) << stamp << " + " << days;
  }
}

TEST(DaysLater, LeavesOtherTextsAndFarDaysToSqlite) {
  const std::pair<const char*, int64_t> cases[] = {
      {"2026-02-30 00:00:00", 1},
      {"2026-13-01 00:00:00", 1},
      {"2026-01-01 24:00:00", 1},
      {"2026-01-01 00:60:00", 1},
      {"2026-01-01T00:00:00", 1},
      {"2026-01-01 00:00:00.5", 1},
      {"2026-01-01", 1},
      {"", 1},
      {"2026-0a-01 00:00:00", 1},
      {"9999-12-31 00:00:00", 1},
      {"2026-01-01 00:00:00", 365LL * 1000000},
  };
  for (const auto& [stamp, days] : cases) {
    EXPECT_EQ(DaysLater(stamp, days), std::nullopt) << stamp << " + " << days;
  }
}

}  // namespace
}  // namespace korvane::auswertung
