// Adding a host (its architecture checked before the store is touched), the
// listing of live hosts, showing one, changing one, and retiring one with
// its secret references.
#include "inventory/host.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_out.h"
#include "base/quote.h"
#include "base/value_set.h"
#include "cli/confirm.h"
#include "cli/listing.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "cli/stored_words.h"
#include "inventory/address_check.h"
#include "inventory/change.h"
#include "inventory/host_extras.h"
#include "store/host_queries.h"
#include "store/host_variable_queries.h"
#include "store/host_variables.h"
#include "store/ids.h"
#include "store/secret_queries.h"
#include "store/software_queries.h"
#include "store/vorgang_queries.h"

namespace korvane::inventory {

namespace {

Status CheckArch(std::string_view arch) {
  if (IsMember(kValidArch, arch)) return Status();
  return Status::Error("arch " + Quote(arch) + " ungueltig (" + Choices(kValidArch) + ")");
}

// A reference retired with its host, as its confirmation line names it.
struct RetiredSecret {
  std::string id;
  std::string named;  // "<dienst>/<name>"
};

// The live references of the host id, by service, then name.
Result<std::vector<RetiredSecret>> LiveSecretsOf(store::Db& db, const std::string& host_id) {
  // The columns are read by position below: 0 is the id, 1 the service, 2 the name. A change to
  // the query's column order must be followed here.
  auto stmt = db.Prepare(store::kSecretKeysOfHost, {host_id});
  if (!stmt) return Fail(stmt.error());
  std::vector<RetiredSecret> secrets;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    if (!*row) return secrets;
    std::string named(stmt->ColumnText(1));
    named += '/';
    named += stmt->ColumnText(2);
    secrets.push_back({std::string(stmt->ColumnText(0)), std::move(named)});
  }
}

// The warning for a written address that does not look like one; a failure
// to write it is ignored, as the host is stored.
void WarnAddress(OutStream& err, std::string_view field, std::string_view value) {
  if (value.empty()) return;
  if (auto warning = AddressWarning(field, value)) (void)err.Write(*warning);
}

}  // namespace

Status AddHost(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  const std::string& name = words[0];
  const std::string& arch = words[1];
  // Checked before the store is touched, so a bad word never costs a lookup.
  Status checked = CheckArch(arch);
  if (checked.ok()) checked = cli::CheckStoredWords(words, 0, 5);
  if (!checked.ok()) return checked;
  const std::string id = store::NewId();
  Status st =
      store::Run(db,
                 "INSERT INTO host (id,name,arch,os,rolle,vpn_ip,public_ip)\n\t\t\t"
                 "VALUES (?,?,?,?,?,?,?)",
                 {id, name, arch, words[2], store::NullIf(cli::WordAt(words, 3)),
                  store::NullIf(cli::WordAt(words, 4)), store::NullIf(cli::WordAt(words, 5))});
  if (!st.ok()) return st;
  cli::Confirm(c.out, "Host angelegt: ", name, store::ShortId(id));
  WarnAddress(c.err, "vpn_ip", cli::WordAt(words, 4));
  WarnAddress(c.err, "public_ip", cli::WordAt(words, 5));
  return Status();
}

Status ListHosts(cli::Context& c) {
  static constexpr cli::TextColumn kText[] = {{"name"}, {"arch"}, {"os"}, {"rolle"}};
  static constexpr cli::TextColumn kTextWithRetired[] = {
      {"name"}, {"arch"}, {"os"}, {"rolle"}, {"geloescht_am"}};
  const cli::ListingWords listing = cli::ReadListingWords(c.args);
  cli::WarnIgnoredWords(listing, c.err);
  if (!listing.json && !listing.csv && !listing.retired && listing.filters.empty()) {
    return cli::ListRows(c.store(), c.out,
                         {store::kHostListing, "HOST\tARCH\tOS\tROLLE\n", "(keine Hosts)\n"});
  }
  // Filters by variables and groups are checked here, the others by the
  // listing; the JSON form shows both beside the columns.
  std::vector<cli::FieldFilter> columns, extra_filters;
  for (const cli::FieldFilter& filter : listing.filters) {
    (IsExtraFilter(filter) ? extra_filters : columns).push_back(filter);
  }
  auto extras = ReadHostExtras(c.store());
  if (!extras) return extras.error();
  // kHostRecords gives the id first. A store without variables and groups
  // lists as it did.
  cli::ListRequest request{.json = listing.json, .csv = listing.csv, .filters = columns};
  if (listing.csv) {
    request.csv_columns = ExtraCsvColumns(*extras);
    request.csv_values = [&](const store::Stmt& row) {
      return ExtraCsvValues(extras->Of(row.ColumnText(0)), request.csv_columns);
    };
  }
  if (!extra_filters.empty()) {
    request.keep = [&](const store::Stmt& row) {
      const HostExtra& extra = extras->Of(row.ColumnText(0));
      for (const cli::FieldFilter& filter : extra_filters) {
        if (!PassesExtraFilter(extra, filter)) return false;
      }
      return true;
    };
  }
  if (!extras->by_host.empty()) {
    request.extras = [&](const store::Stmt& row) {
      return ExtraMembers(extras->Of(row.ColumnText(0)));
    };
  }
  const cli::RecordListing records =
      listing.retired ? cli::RecordListing{store::kHostRecordsWithRetired,
                                           "HOST\tARCH\tOS\tROLLE\tSTILLGELEGT\n",
                                           "(keine Hosts)\n", kTextWithRetired}
                      : cli::RecordListing{store::kHostRecords, "HOST\tARCH\tOS\tROLLE\n",
                                           "(keine Hosts)\n", kText};
  return cli::ListRecords(c.store(), c.out, records, request);
}

namespace {

// The host's record with its live secret references and latest operations
// as the text form lists them, and what runs on it (store/software_queries.h).
// Its variables and groups beside them, where it has any.
Status ShowHostJson(store::Db& db, const std::string& id, const HostExtra& extra, OutStream& out) {
  std::vector<cli::ExtraMember> extras = ExtraMembers(extra);
  extras.push_back({"secrets", [&](JsonOut& json) {
                      return cli::WriteRecords(db, json, store::kSecretRecordsOfHost, {id});
                    }});
  extras.push_back({"software", [&](JsonOut& json) {
                      auto latest = store::LatestInstalls(db, id);
                      if (!latest) return latest.error();
                      return cli::WriteRecords(db, json, store::kSoftwareRecords,
                                               {std::string_view(*latest)});
                    }});
  extras.push_back({"vorgaenge", [&](JsonOut& json) {
                      return cli::WriteRecords(db, json, store::kVorgangRecordsOfHost, {id});
                    }});
  std::ranges::sort(extras, {}, &cli::ExtraMember::name);
  return cli::WriteRecordById(db, out, store::kHostRecordById, id, "kein Host mit id " + Quote(id),
                              extras);
}

// The host's variables and groups as two more blocks of the text form, each
// only where it has any, so that the text of other hosts stays as it was.
Status ShowHostExtra(store::Db& db, const std::string& id, const HostExtra& extra, OutStream& out) {
  const cli::Listing blocks[] = {
      {store::kVariablesOfHost, "SCHLUESSEL\tWERT\n", ""},
      {store::kGroupsOfHost, "GRUPPE\n", ""},
  };
  const bool shown[] = {!extra.variables.empty(), !extra.groups.empty()};
  for (size_t b = 0; b < std::size(blocks); ++b) {
    if (!shown[b]) continue;
    Status st = out.Write("\n");
    if (st.ok()) st = cli::ListRows(db, out, blocks[b], {id});
    if (!st.ok()) return st;
  }
  return Status();
}

}  // namespace

Status ShowHost(cli::Context& c) {
  store::Db& db = c.store();
  OutStream& out = c.out;
  // The listing words do not count as the name.
  const cli::ListingWords listing = cli::ReadListingWords(c.args, false);
  if (listing.others.empty()) return c.Usage();
  // One read transaction: the three blocks show one state of the store.
  auto tx = store::Transaction::Begin(db);
  if (!tx) return tx.error();
  auto id = store::FindLiveIdByName(db, store::LookupTable::kHost, listing.others[0]);
  if (!id) return id.error();
  auto extra = ReadHostExtra(db, *id);
  if (!extra) return extra.error();
  if (listing.json) return ShowHostJson(db, *id, *extra, out);
  const cli::Listing blocks[] = {
      {store::kHostFields, "", ""},
      {store::kSecretsOfHost, "DIENST\tNAME\tZWECK\tSPEICHER\tROTIERT\n",
       "(keine Secret-Referenzen)\n"},
      {store::kVorgaengeOfHost, "ID\tTYP\tDIENST\tSTATUS\tWANN\n", "(keine Vorgaenge)\n"},
  };
  for (const cli::Listing& block : blocks) {
    if (&block != blocks) {
      Status st = out.Write("\n");
      if (!st.ok()) return st;
    }
    Status st = cli::ListRows(db, out, block, {*id});
    if (!st.ok()) return st;
  }
  return ShowHostExtra(db, *id, *extra, out);
}

Status ChangeHost(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  const std::string& name = words[0];
  const std::string& wert = words[2];
  auto field = FindField(kHostFields, words[1]);
  if (!field) return field.error();
  auto value = FieldValue(**field, wert);
  if (!value) return value.error();
  const bool rename = (*field)->name == "name";
  if ((*field)->name == "arch") {
    Status checked = CheckArch(wert);
    if (!checked.ok()) return checked;
  }
  const store::ColumnValue change[] = {{(*field)->name, *value}};
  auto id = ChangeOne(
      db, "host",
      [&]() -> Result<std::string> {
        auto found = store::FindLiveIdByName(db, store::LookupTable::kHost, name);
        if (!found || !rename) return found;
        // The store's index would refuse it too, but without naming the host.
        auto other = store::LookupLiveId(db, store::LookupTable::kHost, wert);
        if (!other) return Fail(other.error());
        if (!*other || **other == *found) return found;
        std::string message = "host ";
        message += Quote(wert);
        message += " gibt es schon (";
        message += store::ShortId(**other);
        message += ")";
        return Fail(std::move(message));
      },
      change);
  if (!id) return id.error();
  cli::Confirm(c.out, "Host geaendert: ", rename ? wert : name, store::ShortId(*id));
  if (IsAddressField((*field)->name)) WarnAddress(c.err, (*field)->name, wert);
  return Status();
}

Status RemoveHost(cli::Context& c) {
  store::Db& db = c.store();
  const cli::Words words = c.args;
  std::string id;
  std::vector<RetiredSecret> secrets;
  Status st = store::InWriteTransaction(db, [&]() -> Status {
    auto found = store::FindLiveIdByName(db, store::LookupTable::kHost, words[0]);
    if (!found) return found.error();
    id = std::move(*found);
    auto listed = LiveSecretsOf(db, id);
    if (!listed) return listed.error();
    secrets = std::move(*listed);
    // A reference must not outlive its host: one change time for all, so
    // that no copy can hold the host retired and its references live.
    // Its variables and memberships likewise, where the store has them.
    auto has_variables = store::HostVariableTablesExist(db);
    if (!has_variables) return has_variables.error();
    const store::LiveRows all[] = {{"host", "id", id},
                                   {"secret_ref", "host_id", id},
                                   {store::kHostVariableTable, "host_id", id},
                                   {store::kHostGroupTable, "host_id", id}};
    const std::span<const store::LiveRows> retired(all, *has_variables ? 4 : 2);
    auto time = store::NextChangeTime(db, retired);
    if (!time) return time.error();
    for (const store::LiveRows& rows : retired) {
      auto marked = store::RetireLiveRowsAt(db, rows, *time);
      if (!marked) return marked.error();
    }
    return Status();
  });
  if (!st.ok()) return st;
  cli::Confirm(c.out, "Host entfernt: ", words[0], store::ShortId(id));
  for (const RetiredSecret& secret : secrets) {
    cli::Confirm(c.out, "Secret-Referenz entfernt: ", secret.named, store::ShortId(secret.id));
  }
  return Status();
}

}  // namespace korvane::inventory
