// The warnings after a merge; see merge_warnings.h.
#include "replication/merge_warnings.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "base/quote.h"
#include "replication/tuning.h"
#include "store/each_row.h"
#include "store/host_variable_queries.h"
#include "store/host_variables.h"
#include "store/ids.h"
#include "store/secret_queries.h"
#include "store/vorgang_queries.h"

namespace korvane::replication {

namespace {

// Turns the record of what a merge wrote into warning lines and prints them. WrittenRows::Record
// gathers ids and future stamps row by row; CollectWarnings then reads the store, so it has to run
// once the merged rows are in it, and keeps the findings that concern recorded ids. The checks
// scan whole query results and test each row against sorted id lists by binary search. Those lists
// are views, so the text behind them must outlive the call.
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
  // Repeats come from several items of one operation, or an operation written along with its
  // items: ids {a, c} and parents {a, a, b} sort to a, a, a, b, c and leave a, b, c. std::unique
  // drops neighbours alone, hence the sort first.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// Where id lies in sorted, if it is there.
std::optional<size_t> PlaceOf(const std::vector<std::string_view>& sorted, std::string_view id) {
  auto at = std::ranges::lower_bound(sorted, id);
  // lower_bound gives the first id not less than the one sought, which may be a different id or
  // the end.
  if (at == sorted.end() || *at != id) return std::nullopt;
  return static_cast<size_t>(at - sorted.begin());
}

bool Holds(const std::vector<std::string_view>& sorted, std::string_view id) {
  return PlaceOf(sorted, id).has_value();
}

// The checks of many written rows read the store whole (store::EachRow)
// and keep what concerns those rows here: looking each of a large import's
// rows up in SQL cost more than the merge.

// The upper bound of a table's rows that `sql` reads.
Result<int64_t> RowBound(store::Db& db, std::string_view sql) {
  auto bound = db.Prepare(sql);
  if (!bound) return Fail(bound.error());
  auto row = bound->Step();
  if (!row) return Fail(row.error());
  return *row ? bound->ColumnInt64(0) : 0;
}

// Whether the checks of `written` rows in the table that `bound_sql`
// measures look each one up (tuning.h).
Result<bool> LookUpEach(store::Db& db, size_t written, std::string_view bound_sql) {
  if (written <= kAlwaysLookUp) return true;
  auto rows = RowBound(db, bound_sql);
  if (!rows) return Fail(rows.error());
  return LookUpWritten(written, *rows);
}

// Runs `query` with the text ?1 bound and hands each row to each.
template <class Each>
Status EachRowOf(store::Stmt& query, std::string_view id, Each&& each) {
  Status st = query.BindTextView(1, id);
  for (; st.ok();) {
    auto row = query.Step();
    if (!row) {
      st = row.error();
    } else if (!*row) {
      break;
    } else {
      each(query);
    }
  }
  query.Reset();
  return st;
}

std::string ErfolgOhneOkLine(std::string_view id) {
  return "warnung: vorgang " + std::string(store::ShortId(id)) +
         ": status \"erfolg\" ohne Position \"ok\"";
}

// CheckErfolgOhneOk for a few operations: each looked up by id, and its
// items through their index by operation.
Status CheckEachErfolgOhneOk(store::Db& db, const std::vector<std::string_view>& touched,
                             std::vector<std::string>& warnings) {
  Status st = db.Exec(store::kPositionByVorgangIndex);
  if (!st.ok()) return st;
  auto erfolg = db.Prepare(store::kVorgangIsErfolg);
  if (!erfolg) return erfolg.error();
  auto has_ok = db.Prepare(store::kVorgangHasOk);
  if (!has_ok) return has_ok.error();
  for (std::string_view id : touched) {
    bool is_erfolg = false, ok_found = false;
    st = EachRowOf(*erfolg, id, [&](const store::Stmt&) { is_erfolg = true; });
    if (st.ok() && is_erfolg) {
      st = EachRowOf(*has_ok, id, [&](const store::Stmt&) { ok_found = true; });
    }
    if (!st.ok()) return st;
    if (is_erfolg && !ok_found) warnings.push_back(ErfolgOhneOkLine(id));
  }
  return Status();
}

// The touched operations (sorted ids) with status "erfolg" and no live
// item "ok". A few are looked up one by one; many are found by reading
// both tables whole.
Status CheckErfolgOhneOk(store::Db& db, const std::vector<std::string_view>& touched,
                         std::vector<std::string>& warnings) {
  auto each = LookUpEach(db, touched.size(), store::kPositionRowBound);
  if (!each) return each.error();
  if (*each) return CheckEachErfolgOhneOk(db, touched, warnings);
  std::vector<bool> has_ok(touched.size());
  Status st = store::EachRow(db, store::kVorgangIdsWithOk, {}, [&](const store::Stmt& row) {
    if (auto place = PlaceOf(touched, row.ColumnText(0))) has_ok[*place] = true;
  });
  if (!st.ok()) return st;
  return store::EachRow(db, store::kVorgangErfolgIds, {}, [&](const store::Stmt& row) {
    auto place = PlaceOf(touched, row.ColumnText(0));
    if (!place || has_ok[*place]) return;
    warnings.push_back(ErfolgOhneOkLine(row.ColumnText(0)));
  });
}

// A live reference on a retired host, with the columns that order and
// name it.
struct RetiredHostSecret {
  std::string dienst, name, id, host;
};

RetiredHostSecret RetiredHostSecretOf(const store::Stmt& row) {
  return {std::string(row.ColumnText(0)), std::string(row.ColumnText(1)),
          std::string(row.ColumnText(2)), std::string(row.ColumnText(3))};
}

std::string RetiredHostLine(const RetiredHostSecret& secret) {
  return "warnung: Secret-Referenz " + secret.dienst + "/" + secret.name + " (" +
         std::string(store::ShortId(secret.id)) + ") auf stillgelegtem host " + Quote(secret.host);
}

// The written references, and the references of the written hosts, that
// are live on a retired host, each looked up by its index; in the order of
// kSecretOnRetiredHost (service, name, id: the columns are texts, so byte
// order is the store's order).
Status CheckEachRetiredHost(store::Db& db, const std::vector<std::string_view>& secrets,
                            const std::vector<std::string_view>& hosts,
                            std::vector<std::string>& warnings) {
  std::vector<RetiredHostSecret> found;
  auto keep = [&](const store::Stmt& row) { found.push_back(RetiredHostSecretOf(row)); };
  auto by_id = db.Prepare(store::kSecretOnRetiredHostById);
  if (!by_id) return by_id.error();
  for (std::string_view id : secrets) {
    Status st = EachRowOf(*by_id, id, keep);
    if (!st.ok()) return st;
  }
  auto of_host = db.Prepare(store::kSecretsOnRetiredHostOf);
  if (!of_host) return of_host.error();
  for (std::string_view id : hosts) {
    Status st = EachRowOf(*of_host, id, keep);
    if (!st.ok()) return st;
  }
  auto key = [](const RetiredHostSecret& s) { return std::tie(s.dienst, s.name, s.id); };
  std::ranges::sort(found, {}, key);
  // std::unique rather than ranges::unique, which clang 14 cannot compile
  // with libstdc++ 12.
  auto same = [&](const RetiredHostSecret& a, const RetiredHostSecret& b) {
    return key(a) == key(b);
  };
  found.erase(std::unique(found.begin(), found.end(), same), found.end());
  for (const RetiredHostSecret& secret : found) warnings.push_back(RetiredHostLine(secret));
  return Status();
}

// The written references (sorted ids), and those of the written hosts,
// that are live on a retired host.
Status CheckRetiredHost(store::Db& db, const std::vector<std::string_view>& secrets,
                        const std::vector<std::string_view>& hosts,
                        std::vector<std::string>& warnings) {
  auto each = LookUpEach(db, secrets.size() + hosts.size(), store::kSecretRowBound);
  if (!each) return each.error();
  if (*each) return CheckEachRetiredHost(db, secrets, hosts, warnings);
  return store::EachRow(db, store::kSecretOnRetiredHost, {}, [&](const store::Stmt& row) {
    if (!Holds(secrets, row.ColumnText(2)) && !Holds(hosts, row.ColumnText(4))) return;
    warnings.push_back(RetiredHostLine(RetiredHostSecretOf(row)));
  });
}

std::string LivePositionsLine(std::string_view id, std::vector<int64_t>& numbers) {
  std::ranges::sort(numbers);
  std::string listed;
  for (int64_t number : numbers) {
    if (!listed.empty()) listed += ", ";
    listed += std::to_string(number);
  }
  return "warnung: vorgang " + std::string(store::ShortId(id)) + ": stillgelegt, aber Position " +
         listed + " lebend";
}

// CheckLivePositions for a few operations: each looked up by id, and its
// live items through their index by operation.
Status CheckEachLivePositions(store::Db& db, const std::vector<std::string_view>& touched,
                              std::vector<std::string>& warnings) {
  Status st = db.Exec(store::kPositionByVorgangIndex);
  if (!st.ok()) return st;
  auto retired = db.Prepare(store::kVorgangIsRetired);
  if (!retired) return retired.error();
  auto live = db.Prepare(store::kLivePositionNumbersOf);
  if (!live) return live.error();
  for (std::string_view id : touched) {
    bool is_retired = false;
    std::vector<int64_t> numbers;
    st = EachRowOf(*retired, id, [&](const store::Stmt&) { is_retired = true; });
    if (st.ok() && is_retired) {
      st = EachRowOf(*live, id,
                     [&](const store::Stmt& row) { numbers.push_back(row.ColumnInt64(0)); });
    }
    if (!st.ok()) return st;
    if (!numbers.empty()) warnings.push_back(LivePositionsLine(id, numbers));
  }
  return Status();
}

// The touched operations (sorted ids) that are retired while items of
// theirs are live: one line per operation, in id order, with the items'
// numbers in order. A few are looked up one by one; many are found by
// reading both tables whole.
Status CheckLivePositions(store::Db& db, const std::vector<std::string_view>& touched,
                          std::vector<std::string>& warnings) {
  auto each = LookUpEach(db, touched.size(), store::kPositionRowBound);
  if (!each) return each.error();
  if (*each) return CheckEachLivePositions(db, touched, warnings);
  std::map<std::string, std::vector<int64_t>> retired;
  Status st = store::EachRow(db, store::kRetiredVorgangIds, {}, [&](const store::Stmt& row) {
    if (Holds(touched, row.ColumnText(0))) retired[std::string(row.ColumnText(0))];
  });
  if (!st.ok() || retired.empty()) return st;
  st = store::EachRow(db, store::kLivePositionNumbers, {}, [&](const store::Stmt& row) {
    auto found = retired.find(std::string(row.ColumnText(0)));
    if (found != retired.end()) found->second.push_back(row.ColumnInt64(1));
  });
  if (!st.ok()) return st;
  for (auto& [id, numbers] : retired) {
    if (!numbers.empty()) warnings.push_back(LivePositionsLine(id, numbers));
  }
  return Status();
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
  return store::EachRow(db, store::kLeftOnRetiredHost, {}, [&](const store::Stmt& row) {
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
  // Compared as text, so both times must share a format that sorts by time. A time equal to the
  // limit does not count, nor does an empty one, which sorts before any other text.
  if (changed <= future_limit) return;
  // The count goes up on each future row, whichever side of the test decides. Ids need not arrive
  // in order: b2 then a7 gives future 2 and a7 as the first.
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
    if (st.ok()) st = CheckLivePositions(db, touched, warnings);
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
  if (written_secrets.empty() && written_hosts.empty()) return Status();
  return CheckRetiredHost(db, written_secrets, written_hosts, warnings);
}

void WriteWarnings(std::span<const std::string> lines, OutStream& err) {
  constexpr size_t kBlock = 64 * 1024;
  std::string block;
  for (const std::string& line : lines) {
    block += line;
    block += '\n';
    // Tested after a whole line is added, so a block may exceed 64 KiB by part of a line, but no
    // line is split between writes.
    if (block.size() >= kBlock) {
      (void)err.Write(block);
      block.clear();
    }
  }
  if (!block.empty()) (void)err.Write(block);
}

}  // namespace korvane::replication
