// A store time some whole days later, as SQLite's datetime(t, '+N days')
// gives it, computed without a call into SQLite for each row: faellig dates
// tens of thousands of open operations so. Only the store's own form
// "YYYY-MM-DD HH:MM:SS" (a valid day and time of years 0000 to 9999) is
// handled here; for any other text, or a result after the year 9999, the
// caller asks SQLite. Pure; any thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::auswertung {

// stamp + days, in the same form; nothing when stamp is not of that form or
// the result would leave it. REQUIRES: days >= 0.
std::optional<std::string> DaysLater(std::string_view stamp, int64_t days);

}  // namespace korvane::auswertung
