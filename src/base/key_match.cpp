// Keys compared letter by letter under simple Unicode case folding, and
// the Levenshtein distance over characters for the nearest field.
#include "base/key_match.h"

#include <utf8proc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace korvane {

namespace {

bool EqualFoldRune(char32_t a, char32_t b) {
  if (a == b) return true;
  if (a < 0x80 && b < 0x80) {
    const auto lower = [](char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; };
    return lower(a) == lower(b);
  }
  auto ia = static_cast<utf8proc_int32_t>(a), ib = static_cast<utf8proc_int32_t>(b);
  return utf8proc_tolower(ia) == utf8proc_tolower(ib) ||
         utf8proc_toupper(ia) == utf8proc_toupper(ib);
}

}  // namespace

bool EqualFoldKey(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    DecodedRune ra = DecodeRune(a, i), rb = DecodeRune(b, j);
    if (!EqualFoldRune(ra.rune, rb.rune)) return false;
    i += ra.size;
    j += rb.size;
  }
  return i == a.size() && j == b.size();
}

int MatchKey(std::string_view key, std::span<const std::string_view> fields) {
  int index = 0;
  for (std::string_view field : fields) {
    if (field == key) return index;
    ++index;
  }
  index = 0;
  for (std::string_view field : fields) {
    if (EqualFoldKey(field, key)) return index;
    ++index;
  }
  return -1;
}

namespace {

// The characters of a key, each bad byte one.
std::u32string Runes(std::string_view text) {
  std::u32string runes;
  for (size_t i = 0; i < text.size();) {
    DecodedRune r = DecodeRune(text, i);
    runes += r.rune;
    i += r.size;
  }
  return runes;
}

// Levenshtein distance of a and b, letters equal but for case counting as
// equal, or limit + 1 once it must exceed limit.
size_t EditDistance(const std::u32string& a, const std::u32string& b, size_t limit) {
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
  std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 0; i < a.size(); ++i) {
    next[0] = i + 1;
    size_t best = next[0];
    for (size_t j = 0; j < b.size(); ++j) {
      const size_t replace = row[j] + (EqualFoldRune(a[i], b[j]) ? 0 : 1);
      next[j + 1] = std::min({replace, row[j + 1] + 1, next[j] + 1});
      best = std::min(best, next[j + 1]);
    }
    if (best > limit) return limit + 1;
    row.swap(next);
  }
  return std::min(row[b.size()], limit + 1);
}

}  // namespace

int NearKey(std::string_view key, std::span<const std::string_view> fields) {
  constexpr size_t kMaxEdits = 2;
  // Longer keys cannot come within reach of our short field names; this
  // also keeps a hostile key of megabytes from costing more than a glance.
  size_t longest = 0;
  for (std::string_view field : fields) longest = std::max(longest, field.size());
  if (key.size() > 4 * (longest + kMaxEdits)) return -1;
  const std::u32string runes = Runes(key);
  int nearest = -1;
  size_t nearest_distance = kMaxEdits + 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t distance = EditDistance(runes, Runes(fields[i]), kMaxEdits);
    if (distance < nearest_distance) {
      nearest = static_cast<int>(i);
      nearest_distance = distance;
    }
  }
  return nearest;
}

}  // namespace korvane
