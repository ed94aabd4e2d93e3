// Fuzzes the column writer: output does not depend on how the text is cut
// into writes, keeps every line, and only ever adds blanks for tabs.
#include "base/column_writer.h"
#include "targets.h"

namespace korvane::fuzz {

namespace {

std::string Aligned(std::string_view text, size_t chunk) {
  StringOutStream out;
  ColumnWriter writer(out);
  for (size_t pos = 0; pos < text.size(); pos += chunk) {
    Require(writer.Write(text.substr(pos, chunk)).ok(), "write to memory failed");
  }
  Require(writer.Flush().ok(), "flush to memory failed");
  return out.text();
}

std::string WithoutBlanksAndTabs(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ' && c != '\t') kept += c;
  }
  return kept;
}

}  // namespace

int FuzzColumnWriter(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t chunk = 1 + data[0] % 16;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string whole = Aligned(text, text.size() + 1);
  Require(whole == Aligned(text, chunk), "output depends on how the text was written");
  Require(WithoutBlanksAndTabs(whole) == WithoutBlanksAndTabs(text), "cell text changed");
  Require(whole.find('\t') == std::string::npos, "a tab reached the output");
  return 0;
}

}  // namespace korvane::fuzz
