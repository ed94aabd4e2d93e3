// Membership and the listing of a value set.
#include "base/value_set.h"

#include <algorithm>

namespace korvane {

bool IsMember(std::span<const std::string_view> set, std::string_view word) {
  return std::find(set.begin(), set.end(), word) != set.end();
}

std::string Choices(std::span<const std::string_view> set) {
  std::string text;
  for (std::string_view word : set) {
    if (!text.empty()) text += '|';
    text += word;
  }
  return text;
}

}  // namespace korvane
