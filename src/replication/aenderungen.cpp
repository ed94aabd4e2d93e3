// What changed since a moment, through the record listing: the moment read
// from the seit= word (or a week back by the store's clock), every other
// filter left to the listing.
#include "replication/aenderungen.h"

#include <optional>
#include <string>
#include <vector>

#include "base/quote.h"
#include "cli/listing_words.h"
#include "cli/record_listing.h"
#include "store/aenderung_queries.h"
#include "store/change.h"

namespace korvane::replication {

namespace {

constexpr std::string_view kSeitField = "seit";

// The moment of a seit= word as a store time: a day means its first second.
Result<std::string> SeitTime(const std::string& word) {
  std::string time = word;
  if (time.size() == 10) time += " 00:00:00";
  if (store::IsStoreTime(time, false)) return time;
  return Fail(std::string(kSeitField) + " " + Quote(word) + " ungueltig (YYYY-MM-DD[ HH:MM:SS])");
}

}  // namespace

Status ListAenderungen(cli::Context& c) {
  static constexpr cli::TextColumn kText[] = {{"zeit"}, {"tabelle"}, {"art"}, {"name"}};
  const cli::ListingWords listing = cli::ReadListingWords(c.args);
  cli::WarnIgnoredWords(listing, c.err);
  std::optional<std::string> seit;
  std::vector<cli::FieldFilter> filters;
  for (const cli::FieldFilter& filter : listing.filters) {
    if (filter.field != kSeitField) {
      filters.push_back(filter);
      continue;
    }
    auto time = SeitTime(filter.pattern);
    if (!time) return time.error();
    seit = std::move(*time);
  }
  if (!seit) {
    auto week_ago = store::StoreNow(c.store(), "-7 days");
    if (!week_ago) return week_ago.error();
    seit = std::move(*week_ago);
  }
  return cli::ListRecords(
      c.store(), c.out,
      {store::kAenderungen, "ZEIT\tTABELLE\tART\tNAME\n", "(keine Aenderungen)\n", kText},
      {.json = listing.json, .csv = listing.csv, .filters = filters}, {*seit});
}

}  // namespace korvane::replication
