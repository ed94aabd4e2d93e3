// Strict UTF-8 decoding shared by quoting, JSON escaping, the column widths
// and the dump reader's check of texts.
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace korvane {

// The lead byte fixes the length, its payload bits and the range allowed for the second byte; each
// further byte adds six bits. E2 82 AC starts with 0x2, becomes 0x82, then 0x20AC.
DecodedRune DecodeRune(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const DecodedRune bad{kReplacementChar, 1, false};
  unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1, true};
  size_t left = text.size() - pos;
  size_t need;
  char32_t rune;
  // These bounds apply to the second byte only, which is enough to rule out overlong forms,
  // surrogates and values above U+10FFFF; later bytes take the full 0x80 to 0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 fall through to bad, since they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
    rune = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    rune = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    rune = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return bad;
  }
  // Must come before the loop, which reads up to need bytes without checking the end of text.
  if (left < need) return bad;
  for (size_t i = 1; i < need; ++i) {
    unsigned char b = byte(i);
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return bad;
    rune = (rune << 6) | (b & 0x3F);
  }
  return {rune, need, true};
}

size_t RuneCount(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); ++count) {
    unsigned char b = static_cast<unsigned char>(text[pos]);
    pos += b < 0x80 ? 1 : DecodeRune(text, pos).size;
  }
  return count;
}

// Does not check rune: a surrogate would come out as three bytes that DecodeRune rejects.
void AppendRune(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out += static_cast<char>(rune);
  } else if (rune < 0x800) {
    out += static_cast<char>(0xC0 | (rune >> 6));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    out += static_cast<char>(0xE0 | (rune >> 12));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (rune >> 18));
    out += static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  }
}

std::string ReplaceInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    DecodedRune r = DecodeRune(text, pos);
    if (r.valid) {
      out.append(text.substr(pos, r.size));
    } else {
      // One bad byte grows to three (EF BF BD), so the result can outgrow the reserved size.
      AppendRune(out, kReplacementChar);
    }
    pos += r.size;
  }
  return out;
}

std::string_view CutAtCharBoundary(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t end = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t next = pos + DecodeRune(text, pos).size;
    // With "a€" and max_bytes 3, the euro sign would end at byte 4, so only "a" is returned.
    if (next > max_bytes) break;
    end = pos = next;
  }
  return text.substr(0, end);
}

std::string_view FirstChars(std::string_view text, size_t count) {
  size_t pos = 0;
  for (size_t n = 0; n < count && pos < text.size(); ++n) pos += DecodeRune(text, pos).size;
  return text.substr(0, pos);
}

bool IsUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    // ASCII eight bytes at a time, then umlauts and the like inline.
    uint64_t word;
    if (text.size() - pos >= sizeof word) {
      std::memcpy(&word, text.data() + pos, sizeof word);
      // A byte below 0x80 has its top bit clear, so one test covers all eight in either byte
      // order. A word with any other byte falls to the steps below, which advance by one character
      // before trying again.
      if ((word & 0x8080808080808080u) == 0) {
        pos += sizeof word;
        continue;
      }
    }
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
      ++pos;
      continue;
    }
    // Two-byte characters have no narrowed second-byte range, so this check accepts just what
    // DecodeRune would.
    if (b0 >= 0xc2 && b0 <= 0xdf && pos + 1 < text.size() &&
        (static_cast<unsigned char>(text[pos + 1]) & 0xc0) == 0x80) {
      pos += 2;
      continue;
    }
    DecodedRune r = DecodeRune(text, pos);
    if (!r.valid) return false;
    pos += r.size;
  }
  return true;
}

}  // namespace korvane
