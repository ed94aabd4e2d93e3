// JSON string escaping and real formatting, laid out from the shortest
// round-trip digits that std::to_chars finds.
#include "base/json_write.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/utf8.h"

namespace korvane {

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain_from = 0;
  const auto flush_plain = [&](size_t upto) { out.append(text, plain_from, upto - plain_from); };
  for (size_t pos = 0; pos < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&') {
      ++pos;
      continue;
    }
    if (c >= 0x80) {
      DecodedRune r = DecodeRune(text, pos);
      if (r.valid && r.rune != 0x2028 && r.rune != 0x2029) {
        pos += r.size;
        continue;
      }
      flush_plain(pos);
      out += !r.valid ? "\\ufffd" : (r.rune == 0x2028 ? "\\u2028" : "\\u2029");
      pos += r.size;
      plain_from = pos;
      continue;
    }
    flush_plain(pos);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    ++pos;
    plain_from = pos;
  }
  flush_plain(text.size());
  out += '"';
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
