// The warnings after a merge; see merge_warnings.h.
#include "replication/merge_warnings.h"

#include <algorithm>
#include <optional>

#include "base/quote.h"
#include "store/host_variable_queries.h"
#include "store/host_variables.h"
#include "store/ids.h"
#include "store/secret_queries.h"
#include "store/vorgang_queries.h"

namespace korvane::replication {

namespace {

const WrittenRows* Find(std::span<const WrittenRows> written, std::string_view table) {
  for (const WrittenRows& rows : written) {
    if (rows.table == table) return &rows;
  }
  return nullptr;
}

// The ids of both lists, sorted and without repeats, for binary search. A
// dump's ids come in order, so most lists need no sort.
std::vector<std::string_view> SortedIds(std::span<const std::string_view> first,
                                        std::span<const std::string_view> second = {}) {
  std::vector<std::string_view> ids(first.begin(), first.end());
  ids.insert(ids.end(), second.begin(), second.end());
  if (!std::ranges::is_sorted(ids)) std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// Where id lies in sorted, if it is there.
std::optional<size_t> PlaceOf(const std::vector<std::string_view>& sorted, std::string_view id) {
  auto at = std::ranges::lower_bound(sorted, id);
  if (at == sorted.end() || *at != id) return std::nullopt;
  return static_cast<size_t>(at - sorted.begin());
}

bool Holds(const std::vector<std::string_view>& sorted, std::string_view id) {
  return PlaceOf(sorted, id).has_value();
}

// Hands every row of sql to each. The checks read the store whole and
// keep what concerns written rows here, because the written rows of a
// large import are many: looking each up in SQL cost more than the merge.
template <class Each>
Status EachRow(store::Db& db, std::string_view sql, Each&& each) {
  auto found = db.Prepare(sql);
  if (!found) return found.error();
  for (;;) {
    auto row = found->Step();
    if (!row) return row.error();
    if (!*row) return Status();
    each(*found);
  }
}

// The touched operations (sorted ids) with status "erfolg" and no live
// item "ok".
Status CheckErfolgOhneOk(store::Db& db, const std::vector<std::string_view>& touched,
                         std::vector<std::string>& warnings) {
  std::vector<bool> has_ok(touched.size());
  Status st = EachRow(db, store::kVorgangIdsWithOk, [&](const store::Stmt& row) {
    if (auto place = PlaceOf(touched, row.ColumnText(0))) has_ok[*place] = true;
  });
  if (!st.ok()) return st;
  return EachRow(db, store::kVorgangErfolgIds, [&](const store::Stmt& row) {
    auto place = PlaceOf(touched, row.ColumnText(0));
    if (!place || has_ok[*place]) return;
    warnings.push_back("warnung: vorgang " + std::string(store::ShortId(row.ColumnText(0))) +
                       ": status \"erfolg\" ohne Position \"ok\"");
  });
}

// The live variables and memberships that the merge wrote, or whose host it
// wrote, on a retired host.
Status CheckLeftOnRetiredHost(store::Db& db, std::span<const WrittenRows> written,
                              const std::vector<std::string_view>& written_hosts,
                              std::vector<std::string>& warnings) {
  auto exist = store::HostVariableTablesExist(db);
  if (!exist) return exist.error();
  if (!*exist) return Status();
  const WrittenRows* variables = Find(written, store::kHostVariableTable);
  const WrittenRows* groups = Find(written, store::kHostGroupTable);
  const auto written_rows =
      SortedIds(variables != nullptr ? variables->ids : std::span<const std::string_view>(),
                groups != nullptr ? groups->ids : std::span<const std::string_view>());
  return EachRow(db, store::kLeftOnRetiredHost, [&](const store::Stmt& row) {
    if (!Holds(written_rows, row.ColumnText(2)) && !Holds(written_hosts, row.ColumnText(4))) {
      return;
    }
    const bool variable = row.ColumnText(0) == "variable";
    warnings.push_back(std::string("warnung: ") + (variable ? "Variable " : "Gruppe ") +
                       std::string(row.ColumnText(1)) + " (" +
                       std::string(store::ShortId(row.ColumnText(2))) +
                       ") auf stillgelegtem host " + Quote(row.ColumnText(3)));
  });
}

}  // namespace

std::string_view ParentColumn(std::string_view table) {
  return table == "vorgang_position" ? "vorgang_id" : "";
}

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
  const WrittenRows* vorgaenge = Find(written, "vorgang");
  const WrittenRows* positionen = Find(written, "vorgang_position");
  const auto touched =
      SortedIds(vorgaenge != nullptr ? vorgaenge->ids : std::span<const std::string_view>(),
                positionen != nullptr ? positionen->parents : std::span<const std::string_view>());
  if (!touched.empty()) {
    Status st = CheckErfolgOhneOk(db, touched, warnings);
    if (!st.ok()) return st;
  }
  const WrittenRows* secrets = Find(written, "secret_ref");
  const WrittenRows* hosts = Find(written, "host");
  const auto written_secrets =
      SortedIds(secrets != nullptr ? secrets->ids : std::span<const std::string_view>());
  const auto written_hosts =
      SortedIds(hosts != nullptr ? hosts->ids : std::span<const std::string_view>());
  if (written_secrets.empty() && written_hosts.empty() &&
      Find(written, store::kHostVariableTable) == nullptr &&
      Find(written, store::kHostGroupTable) == nullptr) {
    return Status();
  }
  Status st = CheckLeftOnRetiredHost(db, written, written_hosts, warnings);
  if (!st.ok()) return st;
  return EachRow(db, store::kSecretOnRetiredHost, [&](const store::Stmt& row) {
    if (!Holds(written_secrets, row.ColumnText(2)) && !Holds(written_hosts, row.ColumnText(4))) {
      return;
    }
    warnings.push_back("warnung: Secret-Referenz " + std::string(row.ColumnText(0)) + "/" +
                       std::string(row.ColumnText(1)) + " (" +
                       std::string(store::ShortId(row.ColumnText(2))) +
                       ") auf stillgelegtem host " + Quote(row.ColumnText(3)));
  });
}

void WriteWarnings(std::span<const std::string> lines, OutStream& err) {
  constexpr size_t kBlock = 64 * 1024;
  std::string block;
  for (const std::string& line : lines) {
    block += line;
    block += '\n';
    if (block.size() >= kBlock) {
      (void)err.Write(block);
      block.clear();
    }
  }
  if (!block.empty()) (void)err.Write(block);
}

}  // namespace korvane::replication
