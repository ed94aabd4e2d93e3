// Fuzzes %q quoting: the result is quoted, valid UTF-8 and holds no raw
// control character, whatever the bytes.
#include "base/quote.h"
#include "base/utf8.h"
#include "targets.h"

namespace korvane::fuzz {

int FuzzQuote(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string quoted = Quote(text);
  Require(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"', "not in quotes");
  for (size_t pos = 0; pos < quoted.size();) {
    DecodedRune r = DecodeRune(quoted, pos);
    Require(r.valid, "quoted text is not UTF-8");
    Require(r.rune >= 0x20 && r.rune != 0x7f, "raw control character in quoted text");
    Require(IsPrintable(r.rune), "non-printable character left unescaped");
    pos += r.size;
  }
  return 0;
}

}  // namespace korvane::fuzz
