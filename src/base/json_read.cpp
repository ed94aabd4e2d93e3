// The type-fault/skip base of our readers, and the checks around a parse.
#include "base/json_read.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>

#include "base/json_syntax_error.h"

namespace korvane {

namespace {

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
