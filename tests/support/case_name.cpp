// Case names: descriptions folded to gtest's alphabet.
#include "support/case_name.h"

namespace korvane::test {

std::string CaseName(std::string_view what) {
  std::string name;
  bool gap = false;
  for (char c : what) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  return name;
}

}  // namespace korvane::test
