// Reading JSON with RapidJSON's SAX interface straight into our own records:
// JsonEventReader, the base of every reader (configuration, operation input,
// dump), and the parse of a stream or a whole text. Readers match their keys
// with base/key_match.h; syntax faults read as base/json_syntax_error.h says.
// Pure functions; a reader object serves one parse on one thread. Memory
// that runs out during a parse throws std::bad_alloc, as operator new does;
// a reader of input of any size catches it and reports an error.
#pragma once
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class JsonKind { kNull, kBool, kNumber, kString, kObject, kArray };

// The kind names used in type fault messages.
constexpr std::string_view JsonKindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::kNull: return "null";
    case JsonKind::kBool: return "Wahrheitswert";
    case JsonKind::kNumber: return "Zahl";
    case JsonKind::kString: return "Text";
    case JsonKind::kObject: return "Objekt";
    case JsonKind::kArray: return "Liste";
  }
  return "?";
}

// One scalar value as a reader receives it. Numbers are converted from their
// text exactly: one without fraction or exponent that fits 64 bits is an
// integer, every other one the nearest double.
struct JsonScalar {
  JsonKind kind = JsonKind::kNull;
  bool boolean = false;
  bool is_integer = false;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;  // for strings; valid during the call only
};

// What every reader shares, kept out of the template: the first type fault,
// skipping one value, the nesting depth and a number too large.
class JsonEventState {
 public:
  // The fault of a finished parse, in order of precedence: nesting deeper
  // than kMaxDepth, a number too large for a double, the first syntax fault,
  // the first type fault; nothing when the value was read whole and well-typed.
  std::optional<std::string> Fault(const rapidjson::ParseResult& result) const;

  // RapidJSON descends one call per nesting level, so unbounded nesting in
  // hostile input would exhaust the stack; our documents need four levels.
  static constexpr int kMaxDepth = 512;

 protected:
  // Records the first type fault: "<where>: <expected> erwartet, <found> gefunden".
  // Every later event is then ignored, so a syntax fault further on still wins.
  void TypeError(std::string_view where, std::string_view expected, std::string_view found);
  void TypeError(std::string_view where, std::string_view expected, JsonKind found) {
    TypeError(where, expected, JsonKindName(found));
  }
  bool failed() const { return type_error_.has_value(); }

  // The next value, whatever it is, is read and ignored.
  void SkipValue() { skip_depth_ = 0, skipping_ = true; }
  // The rest of the container whose start was just reported is ignored.
  void SkipContainer() { skip_depth_ = 1, skipping_ = true; }

  // Converts a number's text; false (and the fault kept) when it is too
  // large for a double.
  bool ConvertNumber(std::string_view text, JsonScalar& out);

  // Whether an event is taken care of already (after a type fault, or while
  // a value is being skipped): depth_change is +1 for a container's start,
  // -1 for its end, 0 for a scalar or key.
  bool Swallowed(int depth_change);
  // Counts a container's start; false when it goes deeper than kMaxDepth.
  bool Enter() {
    if (++depth_ <= kMaxDepth) return true;
    too_deep_ = true;
    return false;
  }
  void Leave() { --depth_; }

 private:
  std::optional<std::string> type_error_;
  int depth_ = 0;
  bool too_deep_ = false;
  bool number_too_big_ = false;
  bool skipping_ = false;
  int skip_depth_ = 0;
};

// The base of a reader that fills a record from SAX events. It is the
// RapidJSON handler and owns the nesting bound, type-fault and skip logic and
// the conversion of scalars; Derived implements only its own states:
//   void OnScalar(const JsonScalar& value);
//   void OnStart(JsonKind container);   // kObject or kArray
//   void OnKey(std::string_view key);
//   void OnEnd(JsonKind container);
// They are not called after a type fault or for a value being skipped.
template <class Derived>
class JsonEventReader : public JsonEventState {
 public:
  using Ch = char;

  bool Null() { return Scalar(JsonScalar{}); }
  bool Bool(bool b) {
    JsonScalar value;
    value.kind = JsonKind::kBool;
    value.boolean = b;
    return Scalar(value);
  }
  // Numbers come as their text (ParseJson asks for that) and are converted here.
  bool RawNumber(const Ch* s, rapidjson::SizeType n, bool) {
    if (Swallowed(0)) return true;
    JsonScalar value;
    if (!ConvertNumber(std::string_view(s, n), value)) return false;
    self().OnScalar(value);
    return true;
  }
  bool Int(int) { return true; }  // never called: numbers arrive as text
  bool Uint(unsigned) { return true; }
  bool Int64(int64_t) { return true; }
  bool Uint64(uint64_t) { return true; }
  bool Double(double) { return true; }
  bool String(const Ch* s, rapidjson::SizeType n, bool) {
    JsonScalar value;
    value.kind = JsonKind::kString;
    value.text = std::string_view(s, n);
    return Scalar(value);
  }
  bool StartObject() { return Start(JsonKind::kObject); }
  bool StartArray() { return Start(JsonKind::kArray); }
  bool Key(const Ch* s, rapidjson::SizeType n, bool) {
    if (!Swallowed(0)) self().OnKey(std::string_view(s, n));
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return End(JsonKind::kObject); }
  bool EndArray(rapidjson::SizeType) { return End(JsonKind::kArray); }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
  bool Scalar(const JsonScalar& value) {
    if (!Swallowed(0)) self().OnScalar(value);
    return true;
  }
  bool Start(JsonKind container) {
    if (!Enter()) return false;
    if (!Swallowed(+1)) self().OnStart(container);
    return true;
  }
  bool End(JsonKind container) {
    Leave();
    if (!Swallowed(-1)) self().OnEnd(container);
    return true;
  }
};

// The allocator of the parser's stack, which holds each text while it is
// decoded: an allocation that fails throws std::bad_alloc, as operator new
// does, where RapidJSON's own allocator hands back a null pointer and the
// parser writes through it.
class JsonStackAllocator : public rapidjson::CrtAllocator {
 public:
  void* Malloc(size_t size) { return Checked(CrtAllocator::Malloc(size), size); }
  void* Realloc(void* block, size_t old_size, size_t new_size) {
    return Checked(CrtAllocator::Realloc(block, old_size, new_size), new_size);
  }

 private:
  static void* Checked(void* block, size_t size);
};

// The parser that ParseJson runs, named for the fast paths that
// base/json_input_stream.h gives it for its stream.
using JsonParser =
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonStackAllocator>;

// Parses one JSON value from a RapidJSON input stream into reader. Numbers
// are handed over as text: RapidJSON's full-precision conversion reads past
// the digits of some long numbers and crashes.
template <unsigned kFlags = rapidjson::kParseDefaultFlags, class Stream, class Reader>
rapidjson::ParseResult ParseJson(Stream& stream, Reader& reader) {
  JsonParser parser;
  return parser.Parse<kFlags | rapidjson::kParseNumbersAsStringsFlag>(stream, reader);
}

// The outcome of a whole-text parse that stopped at offset `end` of a text
// of `size` bytes. RapidJSON takes a NUL byte for the end of the text, so
// without this a value followed by a NUL and more text would pass.
rapidjson::ParseResult CheckWholeText(const rapidjson::ParseResult& result, size_t end,
                                      size_t size);

// Parses a whole text: one value with only white space around it.
template <class Reader>
rapidjson::ParseResult ParseWholeText(std::string_view text, Reader& reader) {
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::ParseResult result = ParseJson(stream, reader);
  return CheckWholeText(result, stream.Tell(), text.size());
}

// The text with each \u escape of a UTF-16 surrogate that has no partner
// turned into \ufffd, which is as long, so that byte offsets in messages
// stay as they were; nullopt when there is no such escape. RapidJSON refuses
// a lone high surrogate and decodes a lone low one into three bytes that
// are not UTF-8; a reader that replaces undecodable text calls this first.
std::optional<std::string> ReplaceLoneSurrogateEscapes(std::string_view text);

}  // namespace korvane
