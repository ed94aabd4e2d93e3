// Quoting for messages; printable-ness comes from utf8proc's general categories.
#include "base/quote.h"

#include <utf8proc.h>

#include "base/utf8.h"

namespace korvane {

bool IsPrintable(char32_t rune) {
  if (rune == U' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(rune))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO: return true;
    default: return false;
  }
}

namespace {

// Takes four bits at a time from the top, which keeps leading zeros: 0x1b with two digits gives 1
// at shift 4, then b at shift 0.
void AppendHex(std::string& out, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

void AppendEscaped(std::string& out, char32_t rune) {
  switch (rune) {
    case U'\a': out += "\\a"; return;
    case U'\b': out += "\\b"; return;
    case U'\f': out += "\\f"; return;
    case U'\n': out += "\\n"; return;
    case U'\r': out += "\\r"; return;
    case U'\t': out += "\\t"; return;
    case U'\v': out += "\\v"; return;
    default: break;
  }
  if (rune < U' ' || rune == 0x7F) {
    out += "\\x";
    AppendHex(out, rune, 2);
  } else if (rune < 0x10000) {
    out += "\\u";
    AppendHex(out, rune, 4);
  } else {
    out += "\\U";
    AppendHex(out, rune, 8);
  }
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  // Exact when nothing needs an escape; otherwise the string grows.
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t pos = 0; pos < text.size();) {
    DecodedRune r = DecodeRune(text, pos);
    if (!r.valid) {
      out += "\\x";
      // Writes a single byte, so r.size must be 1 here or bytes would go missing from the output.
      AppendHex(out, static_cast<unsigned char>(text[pos]), 2);
    } else if (r.rune == U'"' || r.rune == U'\\') {
      out += '\\';
      out += static_cast<char>(r.rune);
    } else if (IsPrintable(r.rune)) {
      out.append(text.substr(pos, r.size));
    } else {
      AppendEscaped(out, r.rune);
    }
    pos += r.size;
  }
  out += '"';
  return out;
}

}  // namespace korvane
