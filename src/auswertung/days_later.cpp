// The day moved with the calendar of std::chrono (proleptic Gregorian, as
// SQLite's); the time of day is copied as it is.
#include "auswertung/days_later.h"

#include <chrono>

namespace korvane::auswertung {

namespace {

constexpr int64_t kLastDay = 2932896;  // 9999-12-31, in days since 1970-01-01

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of the digits at [at, at + count) of text.
int Number(std::string_view text, size_t at, size_t count) {
  int n = 0;
  for (size_t i = at; i < at + count; ++i) n = n * 10 + (text[i] - '0');
  return n;
}

// Whether stamp is "YYYY-MM-DD HH:MM:SS" with digits and separators where
// they belong and a time of day that exists.
bool IsStoreForm(std::string_view stamp) {
  constexpr std::string_view kPattern = "0000-00-00 00:00:00";
  if (stamp.size() != kPattern.size()) return false;
  for (size_t i = 0; i < kPattern.size(); ++i) {
    if (kPattern[i] == '0' ? !IsDigit(stamp[i]) : stamp[i] != kPattern[i]) return false;
  }
  return Number(stamp, 11, 2) < 24 && Number(stamp, 14, 2) < 60 && Number(stamp, 17, 2) < 60;
}

void AppendDigits(std::string& out, unsigned value, int count) {
  char digits[4];
  for (int i = count - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  out.append(digits, count);
}

}  // namespace

std::optional<std::string> DaysLater(std::string_view stamp, int64_t days) {
  using namespace std::chrono;
  if (!IsStoreForm(stamp)) return std::nullopt;
  const year_month_day day{year(Number(stamp, 0, 4)), month(Number(stamp, 5, 2)),
                           std::chrono::day(Number(stamp, 8, 2))};
  if (!day.ok()) return std::nullopt;
  const int64_t from = sys_days(day).time_since_epoch().count();
  if (days > kLastDay - from) return std::nullopt;
  const year_month_day later{sys_days(std::chrono::days(from + days))};
  std::string out;
  out.reserve(stamp.size());
  AppendDigits(out, static_cast<unsigned>(static_cast<int>(later.year())), 4);
  out += '-';
  AppendDigits(out, static_cast<unsigned>(later.month()), 2);
  out += '-';
  AppendDigits(out, static_cast<unsigned>(later.day()), 2);
  out += stamp.substr(10);
  return out;
}

}  // namespace korvane::auswertung
