// Chosen ids, and the short id read back from a command's confirmation.
#include "support/ids.h"

#include <regex>

namespace korvane::test {

std::string Id(const std::string& start) { return start + std::string(32 - start.size(), '0'); }
std::string Id(char digit) { return std::string(32, digit); }
std::string ShortId(char digit) { return std::string(12, digit); }

std::string ShortIdOf(const std::string& line) {
  std::smatch match;
  if (!std::regex_search(line, match, std::regex(R"(\(([0-9a-f]{12})\)\n$)"))) return "";
  return match[1];
}

}  // namespace korvane::test
