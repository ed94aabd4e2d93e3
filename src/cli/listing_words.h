// The words a listing takes after its command words: "--json" for the JSON
// form, "--csv" for comma-separated values, "--alle" for no limit,
// "--stillgelegte" for retired rows beside the live ones (each marked by its
// deletion time), and filters "FELD=MUSTER" that keep the rows whose field
// FELD matches the shell pattern MUSTER over its whole value (fnmatch: *, ?
// and [...]; "*" also matches "/" and a leading "."), or, for "FELD=", the
// rows without a value in FELD. Other words are left to the command. Pure
// functions; thread-safe.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io.h"
#include "base/status.h"
#include "cli/words.h"

namespace korvane::cli {

inline constexpr std::string_view kJsonWord = "--json";
inline constexpr std::string_view kAllWord = "--alle";
inline constexpr std::string_view kRetiredWord = "--stillgelegte";
inline constexpr std::string_view kCsvWord = "--csv";

// The words a listing or a record's view takes anywhere after its command
// words (a row's "anywhere"): the JSON form alone, or also no limit.
inline constexpr std::string_view kJsonWords[] = {kJsonWord};
inline constexpr std::string_view kJsonAndAllWords[] = {kJsonWord, kAllWord};
// The words a listing takes anywhere: its forms, alone or also no limit,
// and retired rows too.
inline constexpr std::string_view kListingWords[] = {kJsonWord, kCsvWord, kRetiredWord};
inline constexpr std::string_view kListingAndAllWords[] = {kJsonWord, kCsvWord, kAllWord,
                                                           kRetiredWord};

struct FieldFilter {
  std::string field;
  std::string pattern;  // empty: the field has no value
};

struct ListingWords {
  bool json = false;
  bool all = false;
  bool retired = false;
  bool csv = false;
  std::vector<FieldFilter> filters;  // in the order given
  std::vector<std::string> others;   // every other word, in order
};

// Sorts words into the parts above. A word with "=" after at least one
// character is a filter when filters is true; else it is another word.
ListingWords ReadListingWords(Words words, bool filters = true);

// For a listing, which takes no other words: one line on err for each of
// words.others, `warnung: Wort "<wort>" ignoriert (Filter: FELD=MUSTER)`,
// with `, etwa "<feld>=<muster>"` for a word such as "rolle:web". The
// listing is printed all the same; a failure to write the warning is
// ignored.
void WarnIgnoredWords(const ListingWords& words, OutStream& err);

// Whether a value (nullopt: none) passes the filter's pattern.
bool FilterMatches(const FieldFilter& filter, std::optional<std::string_view> value);

// The error for a field that is not among allowed:
// `unbekanntes Feld "<feld>" (<allowed, joined by ", ">)`.
Status UnknownField(std::string_view field, std::span<const std::string> allowed);

}  // namespace korvane::cli
