// Listing words and the filter match, through fnmatch(3) so that a pattern
// means what it means in the shell of a UTF-8 locale: "?" and a bracket
// take one character, not one byte, of a value that is UTF-8 (and one byte
// of one that is not).
#include "cli/listing_words.h"

#include <fnmatch.h>
#include <locale.h>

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
    } else if (word == kRetiredWord) {
      read.retired = true;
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

namespace {

// The C locale with UTF-8 characters, made once; null where the system
// lacks it, and then patterns match bytes.
locale_t Utf8Characters() {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return utf8;
}

// fnmatch in the UTF-8 locale, for this thread only and for this call.
bool Matches(const char* pattern, const char* text) {
  const locale_t utf8 = Utf8Characters();
  const locale_t before = utf8 ? ::uselocale(utf8) : locale_t{};
  const bool matches = ::fnmatch(pattern, text, 0) == 0;
  if (utf8) ::uselocale(before);
  return matches;
}

}  // namespace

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
  return Matches(filter.pattern.c_str(), text.c_str());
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
