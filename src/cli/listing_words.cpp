// Listing words and the filter match, through fnmatch(3) so that a pattern
// means what it means in the shell.
#include "cli/listing_words.h"

#include <fnmatch.h>

#include "base/quote.h"

namespace korvane::cli {

ListingWords ReadListingWords(Words words, bool filters) {
  ListingWords read;
  for (const std::string& word : words) {
    const size_t equals = word.find('=');
    if (word == kJsonWord) {
      read.json = true;
    } else if (word == kAllWord) {
      read.all = true;
    } else if (word == kCsvWord) {
      read.csv = true;
    } else if (filters && equals != std::string::npos && equals > 0) {
      read.filters.push_back({word.substr(0, equals), word.substr(equals + 1)});
    } else {
      read.others.push_back(word);
    }
  }
  return read;
}

void WarnIgnoredWords(const ListingWords& words, OutStream& err) {
  std::string lines;
  for (const std::string& word : words.others) {
    lines += "warnung: Wort ";
    lines += Quote(word);
    lines += " ignoriert (Filter: FELD=MUSTER";
    // A colon where the filter's "=" belongs.
    const size_t colon = word.find(':');
    if (colon != std::string::npos && colon > 0 && word.find('=') == std::string::npos) {
      lines += ", etwa ";
      lines += Quote(word.substr(0, colon) + "=" + word.substr(colon + 1));
    }
    lines += ")\n";
  }
  if (!lines.empty()) (void)err.Write(lines);
}

bool FilterMatches(const FieldFilter& filter, std::optional<std::string_view> value) {
  if (filter.pattern.empty()) return !value.has_value();
  if (!value) return false;
  // fnmatch reads C strings: a value holding a NUL byte is matched up to it
  // no more than the shell would see.
  const std::string text(*value);
  return ::fnmatch(filter.pattern.c_str(), text.c_str(), 0) == 0;
}

Status UnknownField(std::string_view field, std::span<const std::string> allowed) {
  std::string message = "unbekanntes Feld ";
  message += Quote(field);
  message += " (";
  for (size_t i = 0; i < allowed.size(); ++i) {
    if (i > 0) message += ", ";
    message += allowed[i];
  }
  message += ")";
  return Status::Error(std::move(message));
}

}  // namespace korvane::cli
