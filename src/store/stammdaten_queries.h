// The SQL that reads the master-data tables hersteller, lieferant and
// verkaeufer, which share one shape: the listing's records and the names the
// completion offers. Every reader of master data takes its text from here.
// Pure functions of fixed table names, never of user text.
#pragma once
#include <string>
#include <string_view>

namespace korvane::store {

// Live entries of table by name: name and comment ("-" for none) (the
// listing without filters).
std::string StammdatenListing(std::string_view table);

// Live entries of table by name, every column but the deletion mark (the
// listing's JSON form, and its text form with filters).
std::string StammdatenRecords(std::string_view table);

// Every entry of table, retired ones too, by name, then id, with the columns
// of StammdatenRecords and the deletion mark (the listing with
// --stillgelegte).
std::string StammdatenRecordsWithRetired(std::string_view table);

// The distinct names of table's live entries, sorted.
std::string StammdatenNames(std::string_view table);

}  // namespace korvane::store
