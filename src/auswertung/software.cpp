// The software listing: the words sorted out, the host resolved, then one
// pass over the query with the filters and the version bound.
#include "auswertung/software.h"

#include <optional>
#include <string>
#include <vector>

#include "base/version_order.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "store/ids.h"
#include "store/software_queries.h"

namespace korvane::auswertung {

namespace {

struct SoftwareWords {
  cli::ListingWords listing;
  std::optional<std::string> unter;
};

// "--unter" takes the word after it; the rest are listing words. Nothing
// when "--unter" is the last word.
std::optional<SoftwareWords> ReadSoftwareWords(cli::Words words) {
  SoftwareWords read;
  std::vector<std::string> rest;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] != kUnterWord) {
      rest.push_back(words[i]);
      continue;
    }
    if (i + 1 == words.size()) return std::nullopt;
    read.unter = words[++i];
  }
  read.listing = cli::ReadListingWords(rest);
  return read;
}

}  // namespace

Status ListSoftware(cli::Context& c) {
  static constexpr cli::TextColumn kText[] = {
      {"host"}, {"dienst"}, {"version"}, {"seit", 16}, {"vorgang_id", 8}};
  auto words = ReadSoftwareWords(c.args);
  if (!words) return c.Usage();
  const cli::ListingWords& listing = words->listing;
  if (listing.others.size() > 1) return c.Usage();
  store::Db& db = c.store();
  // One read transaction: the host looked up is the host listed.
  auto tx = store::Transaction::Begin(db);
  if (!tx) return tx.error();
  std::optional<std::string> host_id;
  if (!listing.others.empty()) {
    auto found = store::FindLiveIdByName(db, store::LookupTable::kHost, listing.others[0]);
    if (!found) return found.error();
    host_id = std::move(*found);
  }
  cli::ListRequest request{.json = listing.json, .csv = listing.csv, .filters = listing.filters};
  if (words->unter) {
    request.keep = [&](const store::Stmt& row) {
      return CompareVersions(row.ColumnText(store::kSoftwareVersionColumn), *words->unter) < 0;
    };
  }
  auto latest =
      store::LatestInstalls(db, host_id ? std::optional<std::string_view>(*host_id) : std::nullopt);
  if (!latest) return latest.error();
  return cli::ListRecords(db, c.out,
                          {store::kSoftwareRecords, "HOST\tDIENST\tVERSION\tSEIT\tVORGANG\n",
                           "(keine Software)\n", kText},
                          request, {std::string_view(*latest)});
}

}  // namespace korvane::auswertung
