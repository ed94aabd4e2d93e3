// Key matching, syntax fault texts and the type-fault/skip base of our readers.
#include "base/json_read.h"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/utf8.h"

namespace korvane {

namespace {

bool EqualFoldRune(char32_t a, char32_t b) {
  if (a == b) return true;
  // Two ASCII characters are settled without the Unicode tables.
  if (a < 0x80 && b < 0x80) {
    const auto lower = [](char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; };
    return lower(a) == lower(b);
  }
  auto ia = static_cast<utf8proc_int32_t>(a), ib = static_cast<utf8proc_int32_t>(b);
  // Either mapping may show that two letters match. The long s U+017F is its own lower case, so it
  // meets 's' only through the upper case 'S'; the Kelvin sign U+212A meets 'k' through the lower
  // case.
  return utf8proc_tolower(ia) == utf8proc_tolower(ib) ||
         utf8proc_toupper(ia) == utf8proc_toupper(ib);
}

// The value of the four hexadecimal digits at text[pos], or -1.
int Hex4At(std::string_view text, size_t pos) {
  if (pos + 4 > text.size()) return -1;
  int value = 0;
  for (char c : text.substr(pos, 4)) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return -1;
    // The first digit weighs most: "00e9" runs through 0, 0, 14 and ends at 14 * 16 + 9 = 233.
    value = value * 16 + digit;
  }
  return value;
}

bool IsHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-16 code unit of the \u escape at text[pos], or -1 when there is none.
int EscapedUnitAt(std::string_view text, size_t pos) {
  // The length is checked before either character is looked at, so callers may pass a position at
  // or past the end of the text.
  if (pos + 2 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
  return Hex4At(text, pos + 2);
}

}  // namespace

void* JsonStackAllocator::Checked(void* block, size_t size) {
  // Null is a legitimate answer to a request for 0 bytes. For any other size it becomes an
  // exception, so that nobody goes on to write through a null block.
  if (block == nullptr && size != 0) throw std::bad_alloc();
  return block;
}

rapidjson::ParseResult CheckWholeText(const rapidjson::ParseResult& result, size_t end,
                                      size_t size) {
  // The verdict stands if the reader got to the end of the text. The cases below deal with a
  // reader that stopped earlier.
  if (end == size) return result;
  // RapidJSON takes a zero byte for the end of its input, so a text that starts with one is
  // reported as empty although bytes remain. It is turned into an invalid value at that byte.
  if (result.Code() == rapidjson::kParseErrorDocumentEmpty) {
    return rapidjson::ParseResult(rapidjson::kParseErrorValueInvalid, end);
  }
  // A complete value followed by anything else is an error of its own; other errors keep their
  // code and offset.
  if (!result.IsError())
    return rapidjson::ParseResult(rapidjson::kParseErrorDocumentRootNotSingular, end);
  return result;
}

std::optional<std::string> ReplaceLoneSurrogateEscapes(std::string_view text) {
  // Stays empty until the first replacement, so a text without lone surrogates is not copied and
  // the caller gets nullopt.
  std::optional<std::string> patched;
  bool in_string = false;
  for (size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    // Escapes inside strings are consumed whole further down, so a quote seen here really opens or
    // closes a string. A backslash outside a string is passed over unchanged.
    if (c != '\\' || !in_string) {
      if (c == '"') in_string = !in_string;
      ++pos;
      continue;
    }
    const int unit = EscapedUnitAt(text, pos);
    if (unit < 0) {  // another escape: skip it whole, so an escaped quote stays in the text
      pos += 2;
      continue;
    }
    if (IsHighSurrogate(unit) && IsLowSurrogate(EscapedUnitAt(text, pos + 6))) {
      pos += 12;
      continue;
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      if (!patched) patched.emplace(text);
      // Four digits replace four, so positions in text remain valid in the copy, and byte offsets
      // reported for it fit the original too.
      patched->replace(pos + 2, 4, "fffd");
    }
    // Only this escape is passed. After a lone high surrogate the next escape is judged afresh, as
    // it may begin a valid pair.
    pos += 6;
  }
  return patched;
}

bool EqualFoldKey(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    DecodedRune ra = DecodeRune(a, i), rb = DecodeRune(b, j);
    if (!EqualFoldRune(ra.rune, rb.rune)) return false;
    // Each side advances by its own size, because letters that match may differ in length: 'k'
    // takes one byte, the Kelvin sign three.
    i += ra.size;
    j += rb.size;
  }
  // Both must be used up, or a mere prefix such as "na" would match "name".
  return i == a.size() && j == b.size();
}

int MatchKey(std::string_view key, std::span<const std::string_view> fields) {
  int index = 0;
  for (std::string_view field : fields) {
    // Exact matches are sought among all fields before case is ignored. With the fields "Name" and
    // "name", the key "name" gives 1, not 0.
    if (field == key) return index;
    ++index;
  }
  index = 0;
  for (std::string_view field : fields) {
    if (EqualFoldKey(field, key)) return index;
    ++index;
  }
  return -1;
}

namespace {

// The characters of a key, each bad byte one.
std::u32string Runes(std::string_view text) {
  std::u32string runes;
  for (size_t i = 0; i < text.size();) {
    DecodedRune r = DecodeRune(text, i);
    runes += r.rune;
    i += r.size;
  }
  return runes;
}

// Levenshtein distance of a and b, letters equal but for case counting as
// equal, or limit + 1 once it must exceed limit.
size_t EditDistance(const std::u32string& a, const std::u32string& b, size_t limit) {
  // The distance is at least the difference in length, so hopeless pairs end here. The larger size
  // comes first in the subtraction, since size_t would wrap below zero.
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
  // Two rows of the usual table are enough: row[j] is the distance between the first i characters
  // of a and the first j of b, and next is the same for i + 1.
  std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 0; i < a.size(); ++i) {
    next[0] = i + 1;
    size_t best = next[0];
    for (size_t j = 0; j < b.size(); ++j) {
      const size_t replace = row[j] + (EqualFoldRune(a[i], b[j]) ? 0 : 1);
      // The cheapest of replacing or keeping a character, dropping one of a, or inserting one of
      // b. Swapped letters cost two edits: "hots" and "host" are 2 apart.
      next[j + 1] = std::min({replace, row[j + 1] + 1, next[j] + 1});
      best = std::min(best, next[j + 1]);
    }
    // The smallest value of a row never falls from one row to the next, so the final distance
    // cannot come back under the limit.
    if (best > limit) return limit + 1;
    row.swap(next);
  }
  return std::min(row[b.size()], limit + 1);
}

}  // namespace

int NearKey(std::string_view key, std::span<const std::string_view> fields) {
  constexpr size_t kMaxEdits = 2;
  // Longer keys cannot come within reach of our short field names; this
  // also keeps a hostile key of megabytes from costing more than a glance.
  size_t longest = 0;
  for (std::string_view field : fields) longest = std::max(longest, field.size());
  // A UTF-8 character has at most 4 bytes. With a longest field of 8 bytes, a key of more than 40
  // bytes has at least 11 characters, over the 8 + 2 that two edits can bridge.
  if (key.size() > 4 * (longest + kMaxEdits)) return -1;
  const std::u32string runes = Runes(key);
  int nearest = -1;
  size_t nearest_distance = kMaxEdits + 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t distance = EditDistance(runes, Runes(fields[i]), kMaxEdits);
    // The strict comparison lets the earlier field win a tie. Starting from 3, it also keeps out
    // fields more than two edits away, so the result may stay -1.
    if (distance < nearest_distance) {
      nearest = static_cast<int>(i);
      nearest_distance = distance;
    }
  }
  return nearest;
}

std::string DescribeParseError(rapidjson::ParseErrorCode code, size_t offset) {
  std::string what;
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty: what = "leere Eingabe"; break;
    case rapidjson::kParseErrorDocumentRootNotSingular:
      what = "weiterer Text nach dem JSON-Wert";
      break;
    case rapidjson::kParseErrorValueInvalid: what = "ungueltiger Wert"; break;
    case rapidjson::kParseErrorObjectMissName: what = "Objekt: Schluessel fehlt"; break;
    case rapidjson::kParseErrorObjectMissColon: what = "Objekt: Doppelpunkt fehlt"; break;
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      what = "Objekt: Komma oder } fehlt";
      break;
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      what = "Liste: Komma oder ] fehlt";
      break;
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
      what = "Text: ungueltige \\u-Folge";
      break;
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
      what = "Text: ungueltiges Surrogat";
      break;
    case rapidjson::kParseErrorStringEscapeInvalid: what = "Text: ungueltige Escape-Folge"; break;
    case rapidjson::kParseErrorStringMissQuotationMark:
      what = "Text: schliessendes Anfuehrungszeichen fehlt";
      break;
    case rapidjson::kParseErrorStringInvalidEncoding: what = "Text: ungueltige Kodierung"; break;
    case rapidjson::kParseErrorNumberTooBig: what = "Zahl zu gross"; break;
    case rapidjson::kParseErrorNumberMissFraction: what = "Zahl: Nachkommastellen fehlen"; break;
    case rapidjson::kParseErrorNumberMissExponent: what = "Zahl: Exponent fehlt"; break;
    case rapidjson::kParseErrorTermination: what = "Lesen abgebrochen"; break;
    default: what = "Syntaxfehler"; break;
  }
  // The offset is appended to every text, as in "ungueltiger Wert (Byte 17)".
  return what + " (Byte " + std::to_string(offset) + ")";
}

void JsonEventState::TypeError(std::string_view where, std::string_view expected,
                               std::string_view found) {
  // The first type error is kept, and later ones do not replace it.
  if (type_error_) return;
  std::string text(where);
  text += ": ";
  text += expected;
  text += " erwartet, ";
  text += found;
  text += " gefunden";
  type_error_ = std::move(text);
}

std::optional<std::string> JsonEventState::Fault(const rapidjson::ParseResult& result) const {
  // The flags come before the result: a handler that stops RapidJSON leaves only a general
  // termination error there, which would hide the real cause. A type error comes last, reported
  // only if the syntax holds; nullopt means no fault at all.
  if (too_deep_) return "zu tief verschachtelt (Byte " + std::to_string(result.Offset()) + ")";
  // The reader stopped at the start of the number.
  if (number_too_big_)
    return DescribeParseError(rapidjson::kParseErrorNumberTooBig, result.Offset());
  if (result.IsError()) return DescribeParseError(result.Code(), result.Offset());
  return type_error_;
}

// True tells the caller to ignore the event. From depth 0, skipping [1,{}] with +1 for an opening
// and -1 for a closing bracket goes 1, 1, 2, 1, 0. The event that reaches 0 is still swallowed,
// and the one after it counts again. A single scalar, with a change of 0, ends the skipping at
// once.
bool JsonEventState::Swallowed(int depth_change) {
  if (failed()) return true;
  if (!skipping_) return false;
  skip_depth_ += depth_change;
  if (skip_depth_ <= 0) skipping_ = false;
  return true;
}

// The values RapidJSON's own conversion would give, computed exactly:
// integers that fit stay integers, all others become the nearest double.
bool JsonEventState::ConvertNumber(std::string_view text, JsonScalar& out) {
  out.kind = JsonKind::kNumber;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // A number with a point or an exponent is never treated as an integer, so 1.0 and 1e3 go to
  // strtod.
  if (text.find_first_of(".eE") == std::string_view::npos) {
    auto [p, ec] = std::from_chars(begin, end, out.integer);
    // An integer too large for the field, say one of 30 digits, fails here and falls through to
    // become the nearest double.
    if (ec == std::errc() && p == end) {
      out.is_integer = true;
      out.real = static_cast<double>(out.integer);
      return true;
    }
  }
  // glibc's strtod rounds correctly; the text is a JSON number, so all of
  // it is read.
  out.real = std::strtod(std::string(text).c_str(), nullptr);
  // strtod answers a number beyond the range of double, such as 1e400, with infinity. The flag
  // lets Fault() name the cause.
  if (std::isinf(out.real)) {
    number_too_big_ = true;
    return false;
  }
  return true;
}

}  // namespace korvane
