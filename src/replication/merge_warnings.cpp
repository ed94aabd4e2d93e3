// The warnings after a merge; see merge_warnings.h.
#include "replication/merge_warnings.h"

#include "base/json_write.h"
#include "base/quote.h"
#include "store/ids.h"
#include "store/secret_queries.h"
#include "store/vorgang_queries.h"

namespace korvane::replication {

namespace {

// The ids as a JSON array, for the checks' json_each().
std::string JsonIds(std::span<const std::string_view> ids) {
  std::string text = "[";
  for (std::string_view id : ids) {
    if (text.size() > 1) text += ',';
    AppendJsonString(text, id);
  }
  text += ']';
  return text;
}

std::span<const std::string_view> IdsOf(std::span<const WrittenRows> written,
                                        std::string_view table) {
  for (const WrittenRows& rows : written) {
    if (rows.table == table) return rows.ids;
  }
  return {};
}

// Runs a check whose parameters are two JSON arrays of ids and hands each
// row it finds to line, which makes the warning of it.
template <class Line>
Status CheckWritten(store::Db& db, std::string_view sql, std::span<const std::string_view> first,
                    std::span<const std::string_view> second, std::vector<std::string>& warnings,
                    Line&& line) {
  if (first.empty() && second.empty()) return Status();
  auto found = db.Prepare(sql, {JsonIds(first), JsonIds(second)});
  if (!found) return found.error();
  for (;;) {
    auto row = found->Step();
    if (!row) return row.error();
    if (!*row) return Status();
    warnings.push_back(line(*found));
  }
}

}  // namespace

void WrittenRows::Record(std::string_view id, std::string_view changed,
                         std::string_view future_limit) {
  ids.push_back(id);
  if (changed <= future_limit) return;
  if (future++ == 0 || id < first_future_id) {
    first_future_id = id;
    first_future_time = changed;
  }
}

Status CollectWarnings(store::Db& db, std::span<const WrittenRows> written,
                       std::vector<std::string>& warnings) {
  for (const WrittenRows& rows : written) {
    if (rows.future == 0) continue;
    warnings.push_back("warnung: " + std::string(rows.table) + ": " + std::to_string(rows.future) +
                       " Datensaetze mit geaendert_am in der Zukunft (erster: " +
                       std::string(store::ShortId(rows.first_future_id)) + ", " +
                       std::string(rows.first_future_time) + ")");
  }
  Status st =
      CheckWritten(db, store::kVorgangErfolgOhneOk, IdsOf(written, "vorgang"),
                   IdsOf(written, "vorgang_position"), warnings, [](const store::Stmt& row) {
                     return "warnung: vorgang " + std::string(store::ShortId(row.ColumnText(0))) +
                            ": status \"erfolg\" ohne Position \"ok\"";
                   });
  if (!st.ok()) return st;
  return CheckWritten(db, store::kSecretOnRetiredHost, IdsOf(written, "secret_ref"),
                      IdsOf(written, "host"), warnings, [](const store::Stmt& row) {
                        return "warnung: Secret-Referenz " + std::string(row.ColumnText(0)) + "/" +
                               std::string(row.ColumnText(1)) + " (" +
                               std::string(store::ShortId(row.ColumnText(2))) +
                               ") auf stillgelegtem host " + Quote(row.ColumnText(3));
                      });
}

}  // namespace korvane::replication
