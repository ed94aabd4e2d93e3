// Record ids from getrandom, lookups of live rows by name.
#include "store/ids.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/quote.h"
#include "store/secret_queries.h"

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
    case LookupTable::kHersteller: return "hersteller";
    case LookupTable::kLieferant: return "lieferant";
    case LookupTable::kVerkaeufer: return "verkaeufer";
  }
  return "host";
}

Result<std::optional<std::string>> FirstId(Db& db, std::string_view sql, Params params) {
  auto stmt = db.Prepare(sql, params);
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(std::string(stmt->ColumnText(0)));
}

namespace {

// "<table> %q nicht gefunden".
Failure NotFound(LookupTable table, std::string_view name) {
  return Fail(std::string(TableName(table)) + " " + Quote(name) + " nicht gefunden");
}

}  // namespace

Result<std::optional<std::string>> LookupLiveId(Db& db, LookupTable table, std::string_view name) {
  std::string sql = "SELECT id FROM ";
  sql += TableName(table);
  sql += " WHERE name=? AND geloescht_am IS NULL ORDER BY erstellt_am, id LIMIT 1";
  return FirstId(db, sql, {name});
}

Result<std::string> FindLiveIdByName(Db& db, LookupTable table, std::string_view name) {
  auto id = LookupLiveId(db, table, name);
  if (!id) return Fail(id.error());
  if (!*id) return NotFound(table, name);
  return std::move(**id);
}

Result<std::optional<std::string>> FindLiveId(Db& db, LookupTable table, std::string_view name) {
  if (name.empty()) return std::optional<std::string>();
  auto id = FindLiveIdByName(db, table, name);
  if (!id) return Fail(id.error());
  return std::optional<std::string>(std::move(*id));
}

Result<std::string> FindLiveSecretId(Db& db, std::string_view host_word, std::string_view dienst,
                                     std::string_view name) {
  std::optional<std::string> host_id;
  if (!host_word.empty()) {
    auto live = LookupLiveId(db, LookupTable::kHost, host_word);
    if (!live) return Fail(live.error());
    host_id = std::move(*live);
  }
  // Without a host word, or with a live host of the name, the reference of
  // that host (or of none).
  if (host_word.empty() || host_id) {
    std::optional<std::string_view> host;
    if (host_id) host = *host_id;
    auto id = FirstId(db, kSecretByKey, {host, dienst, name});
    if (!id) return Fail(id.error());
    if (*id) return std::move(**id);
  }
  // A merge can leave a live reference on a host retired elsewhere; it is
  // named by the host name the listing shows for it.
  if (!host_word.empty()) {
    auto id = FirstId(db, kSecretByRetiredHost, {host_word, dienst, name});
    if (!id) return Fail(id.error());
    if (*id) return std::move(**id);
    if (!host_id) {
      return NotFound(LookupTable::kHost, host_word);
    }
  }
  std::string message = "secret_ref ";
  message += Quote(std::string(dienst) + "/" + std::string(name));
  if (!host_word.empty()) {
    message += " auf host ";
    message += Quote(host_word);
  }
  message += " nicht gefunden";
  return Fail(message);
}

Result<std::string> FindOneByIdPrefix(Db& db, std::string_view count_sql, std::string_view what,
                                      std::string_view prefix) {
  const std::string named = std::string(what) + " " + Quote(prefix);
  if (prefix.empty()) return Fail(named + " nicht gefunden");
  auto stmt = db.Prepare(count_sql, {prefix});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  const int64_t count = *row ? stmt->ColumnInt64(0) : 0;
  if (count == 0) return Fail(named + " nicht gefunden");
  if (count > 1) return Fail(named + " mehrdeutig: " + std::to_string(count) + " Treffer");
  return std::string(stmt->ColumnText(1));
}

}  // namespace korvane::store
