// The buffered JSON input stream: what the parser reads through it equals
// what it reads from memory, however the bytes arrive and wherever the
// buffer's edges fall; a complete value asks for no more input; a read
// fault is kept.
#include "base/json_input_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/json_read.h"

namespace korvane {
namespace {

// Every event as a line of text, so that two parses can be compared whole.
class EventLog : public JsonEventReader<EventLog> {
 public:
  void OnScalar(const JsonScalar& value) {
    text_ += std::string(JsonKindName(value.kind)) + ":" + std::string(value.text);
    if (value.kind == JsonKind::kNumber) text_ += std::to_string(value.integer);
    text_ += '\n';
  }
  void OnStart(JsonKind kind) { text_ += "start " + std::string(JsonKindName(kind)) + "\n"; }
  void OnKey(std::string_view key) { text_ += "key " + std::string(key) + "\n"; }
  void OnEnd(JsonKind kind) { text_ += "end " + std::string(JsonKindName(kind)) + "\n"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Hands out the text at most `piece` bytes per read, as a pipe may, and
// after `good` bytes fails instead; counts the reads asked for after the
// last byte it had to give.
class PiecewiseInStream : public InStream {
 public:
  PiecewiseInStream(std::string_view text, size_t piece, size_t good = std::string_view::npos)
      : text_(text), piece_(piece), good_(std::min(good, text.size())) {}
  Result<size_t> Read(char* buffer, size_t capacity) override {
    if (pos_ == good_) {
      ++reads_past_end_;
      if (good_ < text_.size()) return Fail("lesen: Verbindung abgebrochen");
      return size_t{0};
    }
    size_t n = std::min({capacity, piece_, good_ - pos_});
    std::memcpy(buffer, text_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  int reads_past_end() const { return reads_past_end_; }

 private:
  std::string_view text_;
  size_t piece_;
  size_t good_;
  size_t pos_ = 0;
  int reads_past_end_ = 0;
};

// Long strings with escapes and multibyte characters at every offset, long
// runs of white space: the buffer's edges fall inside each of them.
std::string LongDocument() {
  std::string text = "{\"plain\": \"";
  for (int i = 0; i < 9000; ++i) text += "abcdefghijklmnop"[i % 16];
  text += "\", \"mixed\": [";
  for (int i = 0; i < 12000; ++i) {
    text += i == 0 ? "" : ",";
    text += std::string(static_cast<size_t>(i % 23), i % 2 ? ' ' : '\n');
    text += "\"" + std::string(static_cast<size_t>(i % 19), 'x') + "\\\"\\u00e4\xc3\xbc\\n" +
            std::to_string(i) + "\"";
  }
  text += std::string(70000, ' ') + "\r\n\t], \"n\": 12345}";
  return text;
}

TEST(BufferedJsonStreamTest, ReadsWhatMemoryGivesWhereverTheEdgesFall) {
  const std::string text = LongDocument();
  ASSERT_GT(text.size(), 3 * BufferedJsonStream::kSize);
  EventLog from_memory;
  ASSERT_FALSE(ParseWholeText(text, from_memory).IsError());
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4093}, BufferedJsonStream::kSize}) {
    SCOPED_TRACE("piece " + std::to_string(piece));
    PiecewiseInStream in(text, piece);
    BufferedJsonStream stream(in);
    EventLog read;
    rapidjson::ParseResult result = ParseJson(stream, read);
    EXPECT_FALSE(result.IsError()) << result.Code() << " at " << result.Offset();
    EXPECT_EQ(read.text(), from_memory.text());
    EXPECT_EQ(stream.Tell(), text.size());
    EXPECT_TRUE(stream.error().ok());
  }
}

// A value at the end of a piece: the parser gets it without another read,
// which would block on a pipe whose writer waits for the answer.
TEST(BufferedJsonStreamTest, CompleteValueAsksForNoMoreInput) {
  for (std::string_view value : {R"({"a": [1, "b"]})", R"(  ["x"])", R"("text")"}) {
    for (size_t piece : {size_t{1}, size_t{3}, value.size()}) {
      SCOPED_TRACE(std::string(value) + " in pieces of " + std::to_string(piece));
      PiecewiseInStream in(value, piece);
      BufferedJsonStream stream(in);
      EventLog read;
      EXPECT_FALSE(ParseJson<rapidjson::kParseStopWhenDoneFlag>(stream, read).IsError());
      EXPECT_EQ(in.reads_past_end(), 0);
      EXPECT_EQ(stream.Tell(), value.size());
    }
  }
}

TEST(BufferedJsonStreamTest, ReadFaultEndsTheStreamAndIsKept) {
  const std::string text = R"({"a": ["one", "two", "three"]})";
  for (size_t good : {size_t{0}, size_t{9}, text.size() - 1}) {
    SCOPED_TRACE("fault after " + std::to_string(good) + " bytes");
    PiecewiseInStream in(text, 4, good);
    BufferedJsonStream stream(in);
    EventLog read;
    EXPECT_TRUE(ParseJson(stream, read).IsError());
    EXPECT_EQ(stream.error().message(), "lesen: Verbindung abgebrochen");
    EXPECT_EQ(stream.Tell(), good);
    // The fault ends the stream: looking on reads nothing more.
    EXPECT_EQ(stream.Peek(), '\0');
    EXPECT_EQ(stream.Ahead(), "");
    EXPECT_EQ(in.reads_past_end(), 1);
  }
}

}  // namespace
}  // namespace korvane
