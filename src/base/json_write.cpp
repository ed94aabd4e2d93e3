// JSON string escaping, one run of plain bytes at a time, and real
// formatting laid out from the shortest round-trip digits that std::to_chars
// finds.
#include "base/json_write.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/utf8.h"

namespace korvane {

namespace {

// Bytes that JSON carries unchanged and that stand for themselves: printable
// ASCII but the quote, the backslash and < > &.
constexpr std::array<bool, 256> kPlainAscii = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7f; ++c) plain[static_cast<size_t>(c)] = true;
  for (char c : {'"', '\\', '<', '>', '&'}) plain[static_cast<unsigned char>(c)] = false;
  plain[0x7f] = true;
  return plain;
}();

// The escape of each ASCII byte that needs one: its length and bytes.
struct Escape {
  uint8_t size = 0;
  char bytes[6] = {};
};
constexpr std::array<Escape, 128> kEscapes = [] {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<Escape, 128> escapes{};
  for (int c = 0; c < 128; ++c) {
    if (kPlainAscii[static_cast<size_t>(c)]) continue;
    Escape& e = escapes[static_cast<size_t>(c)];
    char named = 0;
    switch (c) {
      case '"': named = '"'; break;
      case '\\': named = '\\'; break;
      case '\b': named = 'b'; break;
      case '\f': named = 'f'; break;
      case '\n': named = 'n'; break;
      case '\r': named = 'r'; break;
      case '\t': named = 't'; break;
      default: break;
    }
    if (named != 0) {
      e = {2, {'\\', named}};
    } else {
      e = {6, {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]}};
    }
  }
  return escapes;
}();

// The length of the run at the start of [at, end) that is plain ASCII. Texts
// are mostly such runs, so they are measured sixteen bytes at a time where
// the processor allows: as signed bytes, both the control characters and
// every byte of 0x80 and above are below 0x20.
size_t PlainAsciiRun(const char* at, const char* end) {
  const char* p = at;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i less = _mm_set1_epi8('<');
  const __m128i greater = _mm_set1_epi8('>');
  const __m128i ampersand = _mm_set1_epi8('&');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i marked = _mm_or_si128(
        _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, quote)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, less)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, greater), _mm_cmpeq_epi8(v, ampersand))));
    const int mask = _mm_movemask_epi8(marked);
    if (mask != 0) return static_cast<size_t>(p - at) + static_cast<size_t>(__builtin_ctz(mask));
    p += 16;
  }
#endif
  while (p < end && kPlainAscii[static_cast<unsigned char>(*p)]) ++p;
  return static_cast<size_t>(p - at);
}

// Hands the escaped form of text, without its quotes, to put(data, size) in
// pieces: runs that need no escape as they are, each escape on its own.
template <class Put>
void EscapeJson(std::string_view text, Put&& put) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  const char* pending = begin;  // the first byte not yet handed on
  // An empty text may come as a null pointer, which must not reach memcpy.
  const auto hand_on = [&](const char* upto) {
    if (upto != pending) put(pending, static_cast<size_t>(upto - pending));
  };
  for (;;) {
    p += PlainAsciiRun(p, end);
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      hand_on(p);
      const Escape& e = kEscapes[c];
      put(e.bytes, e.size);
      pending = ++p;
      continue;
    }
    // Two-byte characters (umlauts, accents) are the common ones.
    if (c >= 0xc2 && c <= 0xdf && end - p >= 2 &&
        (static_cast<unsigned char>(p[1]) & 0xc0) == 0x80) {
      p += 2;
      continue;
    }
    const DecodedRune r = DecodeRune(text, static_cast<size_t>(p - begin));
    if (r.valid && r.rune != 0x2028 && r.rune != 0x2029) {
      p += r.size;
      continue;
    }
    hand_on(p);
    put(!r.valid ? "\\ufffd" : (r.rune == 0x2028 ? "\\u2028" : "\\u2029"), 6);
    pending = p += r.size;
  }
  hand_on(end);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  EscapeJson(text, [&out](const char* data, size_t size) { out.append(data, size); });
  out += '"';
}

char* PutJsonString(char* at, std::string_view text) {
  *at++ = '"';
  EscapeJson(text, [&at](const char* data, size_t size) {
    std::memcpy(at, data, size);
    at += size;
  });
  *at++ = '"';
  return at;
}

namespace {

struct Digits {
  bool negative;
  std::string digits;  // significant digits, no dot
  int exponent;        // value = 0.d1d2... * 10^(exponent + 1)
};

Digits ShortestDigits(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  Digits d{false, {}, 0};
  if (!text.empty() && text[0] == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  d.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return d;
}

std::string Plain(const Digits& d) {
  std::string out = d.negative ? "-" : "";
  int point = d.exponent + 1;  // digits before the decimal point
  int count = static_cast<int>(d.digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += d.digits;
  } else if (point >= count) {
    out += d.digits;
    out.append(static_cast<size_t>(point - count), '0');
  } else {
    out.append(d.digits, 0, static_cast<size_t>(point));
    out += '.';
    out.append(d.digits, static_cast<size_t>(point));
  }
  return out;
}

std::string Exponent(const Digits& d, int min_exponent_digits) {
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  out += 'e';
  out += d.exponent < 0 ? '-' : '+';
  std::string exp = std::to_string(std::abs(d.exponent));
  if (static_cast<int>(exp.size()) < min_exponent_digits) out += '0';
  out += exp;
  return out;
}

}  // namespace

std::optional<std::string> JsonReal(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  Digits d = ShortestDigits(value);
  double magnitude = std::fabs(value);
  if (magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)) return Plain(d);
  return Exponent(d, 1);
}

std::string TextReal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  Digits d = ShortestDigits(value);
  if (value != 0 && (d.exponent < -4 || d.exponent >= 6)) return Exponent(d, 2);
  return Plain(d);
}

}  // namespace korvane
