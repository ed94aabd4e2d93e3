// Debian's version order in three parts, each part a run-by-run comparison.
#include "base/version_order.h"

#include <cstddef>

namespace korvane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The weight of a character in a non-digit run; the end of the run weighs
// 0, so "~" sorts before it and every other character after it.
int Weight(std::string_view text, size_t at) {
  if (at >= text.size()) return 0;
  const char c = text[at];
  if (IsDigit(c)) return 0;
  if (IsLetter(c)) return static_cast<unsigned char>(c);
  if (c == '~') return -1;
  return static_cast<unsigned char>(c) + 256;
}

// Compares the digit runs at a[i...] and b[j...] as numbers and moves i and
// j past them.
int CompareNumbers(std::string_view a, size_t& i, std::string_view b, size_t& j) {
  while (i < a.size() && a[i] == '0') ++i;
  while (j < b.size() && b[j] == '0') ++j;
  int first_difference = 0;
  while (i < a.size() && IsDigit(a[i]) && j < b.size() && IsDigit(b[j])) {
    if (first_difference == 0) first_difference = a[i] - b[j];
    ++i;
    ++j;
  }
  // The longer number (without leading zeros) is the larger one.
  if (i < a.size() && IsDigit(a[i])) return 1;
  if (j < b.size() && IsDigit(b[j])) return -1;
  return first_difference;
}

// One part (upstream version or revision), run by run.
int ComparePart(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() || j < b.size()) {
    while ((i < a.size() && !IsDigit(a[i])) || (j < b.size() && !IsDigit(b[j]))) {
      const int difference = Weight(a, i) - Weight(b, j);
      if (difference != 0) return difference;
      ++i;
      ++j;
    }
    const int difference = CompareNumbers(a, i, b, j);
    if (difference != 0) return difference;
  }
  return 0;
}

struct Parts {
  std::string_view epoch;  // "" when absent, which compares as 0
  std::string_view upstream;
  std::string_view revision;  // "" when absent, which compares as "0"
};

Parts Split(std::string_view version) {
  Parts parts;
  const size_t colon = version.find(':');
  if (colon != std::string_view::npos) {
    parts.epoch = version.substr(0, colon);
    version.remove_prefix(colon + 1);
  }
  const size_t hyphen = version.rfind('-');
  if (hyphen != std::string_view::npos) {
    parts.revision = version.substr(hyphen + 1);
    version = version.substr(0, hyphen);
  }
  parts.upstream = version;
  return parts;
}

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
  const Parts left = Split(a);
  const Parts right = Split(b);
  int difference = ComparePart(left.epoch, right.epoch);
  if (difference == 0) difference = ComparePart(left.upstream, right.upstream);
  if (difference == 0) difference = ComparePart(left.revision, right.revision);
  return Sign(difference);
}

}  // namespace korvane
