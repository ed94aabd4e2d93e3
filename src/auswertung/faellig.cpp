// The findings gathered from three queries and the integrity checks, sorted
// and printed once, then the exit status chosen from them.
#include "auswertung/faellig.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auswertung/days_later.h"
#include "base/column_writer.h"
#include "base/json_out.h"
#include "base/quote.h"
#include "base/terminal_stream.h"
#include "cli/listing_words.h"
#include "store/each_row.h"
#include "store/faellig_queries.h"
#include "store/ids.h"
#include "store/secret_queries.h"

namespace korvane::auswertung {

namespace {

struct Finding {
  bool ueberfaellig = false;
  std::string_view art;  // "lizenz", "rotation", "laufend" or "befund"
  std::string was;
  std::optional<std::string> datum;  // none for integrity findings
  std::string_view tabelle;          // of the row it is about
  std::string id;
};

struct Windows {
  int64_t tage;
  int64_t rotation;
  bool json = false;
};

Result<int64_t> ReadDays(std::string_view flag, std::string_view word) {
  int64_t days = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), days);
  constexpr int64_t kMostDays = 365LL * 1000000;
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || days < 0 ||
      days > kMostDays) {
    return Fail(std::string(flag) + " braucht eine ganze Zahl ab 0, nicht " + Quote(word));
  }
  return days;
}

// The windows from the words, else the configuration, else the defaults;
// nothing for a word that is none of them.
Result<std::optional<Windows>> ReadWindows(const cli::Context& c) {
  Windows windows{c.config.faellig_tage.value_or(kDefaultTage),
                  c.config.rotation_tage.value_or(kDefaultRotationTage)};
  for (size_t i = 0; i < c.args.size(); ++i) {
    const std::string& word = c.args[i];
    if (word == cli::kJsonWord) {
      windows.json = true;
      continue;
    }
    if (word != kTageWord && word != kRotationWord) return std::optional<Windows>();
    auto days = ReadDays(word, cli::WordAt(c.args, ++i));
    if (!days) return Fail(days.error());
    (word == kTageWord ? windows.tage : windows.rotation) = *days;
  }
  return std::optional<Windows>(windows);
}

// The rows of one of the queries of store/faellig_queries.h.
Status AddDue(store::Db& db, std::string_view sql, store::Params windows, std::string_view art,
              std::string_view tabelle, std::vector<Finding>& found) {
  return store::EachRow(db, sql, windows, [&](const store::Stmt& row) {
    found.push_back({.ueberfaellig = row.ColumnInt64(3) != 0,
                     .art = art,
                     .was = std::string(row.ColumnText(1)),
                     .datum = std::string(row.ColumnText(2)),
                     .tabelle = tabelle,
                     .id = std::string(row.ColumnText(0))});
  });
}

// The day an operation created at erstellt_am falls due, tage days later:
// in C++ for the store's own time form, else as SQLite moves it.
Result<std::string> DueAfter(store::Db& db, std::string_view erstellt_am, int64_t tage) {
  if (auto later = DaysLater(erstellt_am, tage)) return std::move(*later);
  auto stmt = db.Prepare(store::kDaysLater, {erstellt_am, tage});
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  return std::string(*row ? stmt->ColumnText(0) : std::string_view());
}

// The operations left "laufend" after tage days, all overdue.
Status AddLaufende(store::Db& db, int64_t tage, std::vector<Finding>& found) {
  Status failed;
  Status st = store::EachRow(db, store::kLaufendeVorgaenge, {tage}, [&](const store::Stmt& row) {
    if (!failed.ok()) return;
    auto datum = DueAfter(db, row.ColumnText(2), tage);
    if (!datum) {
      failed = datum.error();
      return;
    }
    found.push_back({.ueberfaellig = true,
                     .art = "laufend",
                     .was = std::string(row.ColumnText(1)),
                     .datum = std::move(*datum),
                     .tabelle = "vorgang",
                     .id = std::string(row.ColumnText(0))});
  });
  return st.ok() ? failed : st;
}

Finding Befund(std::string_view tabelle, std::string_view id, std::string was) {
  return {.ueberfaellig = true,
          .art = "befund",
          .was = std::move(was),
          .datum = std::nullopt,
          .tabelle = tabelle,
          .id = std::string(id)};
}

// The operations the integrity checks look at, found by id in a flat table
// with open addressing: one probe per live item of the store (450,000 in a
// store of 150,000 operations), where a node-based map cost more than the
// pass over the items itself.
class VorgangTable {
 public:
  struct Entry {
    std::string id;
    bool retired = false;
    bool has_ok = false;
  };

  void Add(std::string_view id, bool retired) {
    entries_.push_back({std::string(id), retired, false});
  }
  // Builds the index. REQUIRES: after the last Add.
  void Index() {
    size_t capacity = 16;
    while (capacity < 2 * entries_.size()) capacity *= 2;
    slots_.assign(capacity, kEmpty);
    hashes_.resize(entries_.size());
    for (uint32_t i = 0; i < entries_.size(); ++i) {
      hashes_[i] = std::hash<std::string_view>()(entries_[i].id);
      size_t slot = hashes_[i] & (capacity - 1);
      while (slots_[slot] != kEmpty) slot = (slot + 1) & (capacity - 1);
      slots_[slot] = i;
    }
  }
  Entry* Find(std::string_view id) {
    const size_t hash = std::hash<std::string_view>()(id);
    for (size_t slot = hash & (slots_.size() - 1);; slot = (slot + 1) & (slots_.size() - 1)) {
      const uint32_t at = slots_[slot];
      if (at == kEmpty) return nullptr;
      if (hashes_[at] == hash && entries_[at].id == id) return &entries_[at];
    }
  }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  static constexpr uint32_t kEmpty = static_cast<uint32_t>(-1);
  std::vector<Entry> entries_;
  std::vector<size_t> hashes_;
  std::vector<uint32_t> slots_;
};

// Operations "erfolg" without a live item "ok", and live items under a
// retired operation: one pass over each table.
Status AddVorgangBefunde(store::Db& db, std::vector<Finding>& found) {
  VorgangTable candidates;
  Status st = store::EachRow(db, store::kVorgangBefundKandidaten, {}, [&](const store::Stmt& row) {
    candidates.Add(row.ColumnText(0), row.ColumnInt64(1) != 0);
  });
  if (!st.ok()) return st;
  candidates.Index();
  st = store::EachRow(db, store::kLivePositionStates, {}, [&](const store::Stmt& row) {
    VorgangTable::Entry* entry = candidates.Find(row.ColumnText(0));
    if (entry == nullptr) return;
    if (!entry->retired) {
      entry->has_ok = entry->has_ok || row.ColumnInt64(2) != 0;
      return;
    }
    found.push_back(Befund("vorgang", entry->id,
                           "vorgang " + std::string(store::ShortId(entry->id)) + ": position " +
                               std::to_string(row.ColumnInt64(1)) +
                               " lebt unter dem stillgelegten Vorgang"));
  });
  if (!st.ok()) return st;
  for (const VorgangTable::Entry& entry : candidates.entries()) {
    if (entry.retired || entry.has_ok) continue;
    found.push_back(Befund("vorgang", entry.id,
                           "vorgang " + std::string(store::ShortId(entry.id)) +
                               ": status \"erfolg\" ohne Position \"ok\""));
  }
  return Status();
}

Status AddSecretBefunde(store::Db& db, std::vector<Finding>& found) {
  return store::EachRow(db, store::kSecretOnRetiredHost, {}, [&](const store::Stmt& row) {
    found.push_back(Befund("secret_ref", row.ColumnText(2),
                           "Secret-Referenz " + std::string(row.ColumnText(0)) + "/" +
                               std::string(row.ColumnText(1)) + " (" +
                               std::string(store::ShortId(row.ColumnText(2))) +
                               ") auf stillgelegtem host " + Quote(row.ColumnText(3))));
  });
}

Result<std::vector<Finding>> Gather(store::Db& db, const Windows& windows) {
  std::vector<Finding> found;
  const int64_t tage = windows.tage;
  Status st = AddDue(db, store::kFaelligeLizenzen, {tage}, "lizenz", "artikel", found);
  if (st.ok()) {
    st = AddDue(db, store::kFaelligeRotationen, {tage, windows.rotation}, "rotation", "secret_ref",
                found);
  }
  if (st.ok()) st = AddLaufende(db, tage, found);
  if (st.ok()) st = AddVorgangBefunde(db, found);
  if (st.ok()) st = AddSecretBefunde(db, found);
  if (!st.ok()) return Fail(st);
  // Overdue first, then by date (findings without one last), kind, text.
  // Pointers are sorted, as a finding holds four texts to move.
  std::vector<Finding*> order;
  order.reserve(found.size());
  for (Finding& finding : found) order.push_back(&finding);
  std::sort(order.begin(), order.end(), [](const Finding* a, const Finding* b) {
    if (a->ueberfaellig != b->ueberfaellig) return a->ueberfaellig;
    if (a->datum.has_value() != b->datum.has_value()) return a->datum.has_value();
    if (a->datum) {
      if (int c = a->datum->compare(*b->datum); c != 0) return c < 0;
    }
    if (int c = a->art.compare(b->art); c != 0) return c < 0;
    if (int c = a->was.compare(b->was); c != 0) return c < 0;
    return a->id < b->id;
  });
  std::vector<Finding> sorted;
  sorted.reserve(found.size());
  for (Finding* finding : order) sorted.push_back(std::move(*finding));
  return sorted;
}

std::string_view Stand(const Finding& finding) {
  return finding.ueberfaellig ? "ueberfaellig" : "faellig";
}

Status WriteText(const std::vector<Finding>& found, OutStream& out) {
  ColumnWriter writer(out);
  Status st = writer.Write("STAND\tART\tWAS\tDATUM\n");
  std::string line;
  for (const Finding& finding : found) {
    if (!st.ok()) return st;
    line.assign(Stand(finding));
    line += '\t';
    line += finding.art;
    line += '\t';
    AppendValue(line, finding.was, out);
    line += '\t';
    // The windows are days: the day is what a reader acts on.
    AppendValue(line, finding.datum ? std::string_view(*finding.datum).substr(0, 10) : "-", out);
    line += '\n';
    st = writer.Write(line);
  }
  if (st.ok() && found.empty()) st = writer.Write("(nichts faellig)\n");
  if (!st.ok()) return st;
  return writer.Flush();
}

Status WriteJson(const std::vector<Finding>& found, OutStream& out) {
  std::string text;
  JsonOut json(text);
  json.BeginArray();
  for (const Finding& finding : found) {
    json.BeginObject();
    json.Key("art");
    json.Text(finding.art);
    json.Key("datum");
    if (finding.datum)
      json.Text(*finding.datum);
    else
      json.Null();
    json.Key("id");
    json.Text(finding.id);
    json.Key("stand");
    json.Text(Stand(finding));
    json.Key("tabelle");
    json.Text(finding.tabelle);
    json.Key("was");
    json.Text(finding.was);
    json.EndObject();
  }
  json.EndArray();
  text += '\n';
  return out.WriteUnmasked(text);
}

}  // namespace

Status ListFaellig(cli::Context& c) {
  auto windows = ReadWindows(c);
  if (!windows) return windows.error();
  if (!*windows) return c.Usage();
  store::Db& db = c.store();
  // One read transaction: every finding is of one state of the store.
  auto tx = store::Transaction::Begin(db);
  if (!tx) return tx.error();
  auto found = Gather(db, **windows);
  if (!found) return found.error();
  Status st = (*windows)->json ? WriteJson(*found, c.out) : WriteText(*found, c.out);
  if (!st.ok()) return st;
  c.exit_status = kNichtsFaellig;
  for (const Finding& finding : *found) {
    c.exit_status = finding.ueberfaellig ? kUeberfaellig : kFaellig;
    if (finding.ueberfaellig) break;
  }
  return Status();
}

}  // namespace korvane::auswertung
