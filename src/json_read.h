// Shared pieces of our JSON readers (configuration, operation input, dump),
// which stream RapidJSON's SAX events straight into our own records.
// Pure functions and a small handler base; one handler per parse.
#pragma once
#include <rapidjson/error/error.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <span>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Keys equal but for letter case (simple Unicode case folding).
bool EqualFoldKey(std::string_view a, std::string_view b);

// Index of the field that key names: an exact match first, else one that
// differs only in letter case; -1 when none does.
int MatchKey(std::string_view key, std::span<const std::string_view> fields);

// A German description of a syntax fault at a byte offset.
std::string DescribeParseError(rapidjson::ParseErrorCode code, size_t offset);

// Base for SAX handlers that fill a record: it remembers the first type
// fault, after which every further event is accepted and ignored, so that a
// syntax fault anywhere later still wins; it can skip one whole value; and it
// bounds the nesting depth. Derived handlers implement their events and call
// these helpers; StartObject/StartArray return EnterContainer() && ... and
// EndObject/EndArray call LeaveContainer().
class SaxRecordReader {
 public:
  // The first type fault, if any.
  const std::optional<std::string>& type_error() const { return type_error_; }
  // Whether reading stopped because the nesting went deeper than kMaxDepth.
  bool too_deep() const { return too_deep_; }

  // The fault of a finished parse, in order of precedence: too deep, syntax,
  // type; nothing when the input was read whole and well-typed.
  std::optional<std::string> Fault(const rapidjson::ParseResult& result) const;

 protected:
  // RapidJSON descends one call per nesting level, so unbounded nesting in
  // hostile input would exhaust the stack; our documents need four levels.
  static constexpr int kMaxDepth = 512;
  bool EnterContainer() {
    if (++depth_ <= kMaxDepth) return true;
    too_deep_ = true;
    return false;
  }
  void LeaveContainer() { --depth_; }

  // Records a type fault: "<where>: <expected> erwartet, <found> gefunden".
  void TypeError(std::string_view where, std::string_view expected, std::string_view found);
  bool failed() const { return type_error_.has_value(); }

  // Skipping one value whose first event has not come yet.
  void BeginSkip() { skip_depth_ = 0, skipping_ = true; }
  bool skipping() const { return skipping_; }
  // Feeds one event to the skipper: +1 opens a container, -1 closes one, 0 a
  // scalar. Returns true once the skipped value is complete.
  bool SkipEvent(int depth_change);

 private:
  std::optional<std::string> type_error_;
  int depth_ = 0;
  bool too_deep_ = false;
  bool skipping_ = false;
  int skip_depth_ = 0;
};

// Parses a whole text: one value with only white space around it. Numbers
// are converted without full precision: RapidJSON's full-precision path
// reads past the digits of some long numbers and crashes, and the readers
// that use this only look at a number's kind, never at its value.
template <class Handler>
rapidjson::ParseResult ParseWholeText(std::string_view text, Handler& handler) {
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  return reader.Parse(stream, handler);
}

// The JSON kind names used in type fault messages.
inline constexpr std::string_view kJsonNull = "null";
inline constexpr std::string_view kJsonBool = "Wahrheitswert";
inline constexpr std::string_view kJsonNumber = "Zahl";
inline constexpr std::string_view kJsonString = "Text";
inline constexpr std::string_view kJsonObject = "Objekt";
inline constexpr std::string_view kJsonArray = "Liste";

}  // namespace korvane
