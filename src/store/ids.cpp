// Record ids from getrandom, lookups of live rows by name.
#include "store/ids.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/quote.h"

namespace korvane::store {

namespace {

[[noreturn]] void RandomFailed(int err) {
  std::string text = "fatal: keine Zufallsbytes vom System: ";
  text += std::strerror(err);
  text += "\n";
  [[maybe_unused]] ssize_t n = ::write(2, text.data(), text.size());
  std::_Exit(2);
}

}  // namespace

std::string NewId() {
  unsigned char bytes[16];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      RandomFailed(errno);
    }
    filled += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(32, '0');
  for (size_t i = 0; i < sizeof bytes; ++i) {
    id[2 * i] = kHex[bytes[i] >> 4];
    id[2 * i + 1] = kHex[bytes[i] & 0xF];
  }
  return id;
}

std::string_view TableName(LookupTable table) {
  switch (table) {
    case LookupTable::kHost: return "host";
    case LookupTable::kVerkaeufer: return "verkaeufer";
  }
  return "host";
}

Result<std::optional<std::string>> FindLiveId(Db& db, LookupTable table, std::string_view name) {
  if (name.empty()) return std::optional<std::string>();
  std::string sql = "SELECT id FROM ";
  sql += TableName(table);
  sql += " WHERE name=? AND geloescht_am IS NULL";
  auto stmt = db.Prepare(sql);
  if (!stmt) return Fail(stmt.error());
  Status st = stmt->BindText(1, name);
  if (!st.ok()) return Fail(st);
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return Fail(std::string(TableName(table)) + " " + Quote(name) + " nicht gefunden");
  return std::optional<std::string>(std::string(stmt->ColumnText(0)));
}

}  // namespace korvane::store
