// RapidJSON's input stream over one of our InStreams (base/io.h), for
// readers of input of any size: the bytes come through a fixed buffer, a
// read fault ends the stream and is kept for the caller, and the buffer is
// refilled only when the parser looks past its end, so a complete value
// returns at once instead of waiting for more input (a pipe whose writer
// keeps it open). White space and the plain runs of strings are taken a
// buffer at a time rather than a call per byte: the versions of RapidJSON's
// scanning templates for this stream at the end of this header give it the
// fast paths RapidJSON has for memory, so this header must be included
// wherever ParseJson (base/json_read.h) reads from a BufferedJsonStream.
// A stream serves one parse on one thread.
#pragma once
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <rapidjson/reader.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/io.h"
#include "base/json_read.h"
#include "base/status.h"

namespace korvane {

class BufferedJsonStream {
 public:
  using Ch = char;

  explicit BufferedJsonStream(InStream& in) : in_(in), buffer_(new char[kSize + 1]) {
    buffer_[0] = '\0';
  }

  Ch Peek() {
    if (pos_ == chunk_) Refill();
    return buffer_[pos_];
  }
  Ch Take() {
    Ch c = Peek();
    if (pos_ < chunk_) ++pos_;
    return c;
  }
  // The bytes taken so far.
  size_t Tell() const { return consumed_ + pos_; }

  // The bytes read but not taken yet, refilled first when there are none:
  // for scanning runs of bytes without a call per byte. Empty at the end.
  std::string_view Ahead() {
    if (pos_ == chunk_) Refill();
    return {buffer_.get() + pos_, chunk_ - pos_};
  }
  // REQUIRES: n <= Ahead().size().
  void Skip(size_t n) { pos_ += n; }

  // The write side of the concept, which the parser never uses.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

  // The read fault that ended the stream; ok when there was none.
  const Status& error() const { return error_; }

  // The bytes of the buffer: the most one read asks for.
  static constexpr size_t kSize = 64 * 1024;

 private:
  // Reads the next chunk; at the end or after a fault the buffer holds
  // only the parser's end mark, a NUL byte.
  void Refill();

  InStream& in_;
  std::unique_ptr<char[]> buffer_;
  size_t chunk_ = 0, pos_ = 0, consumed_ = 0;
  bool ended_ = false;
  Status error_;
};

// The length of the run at the start of bytes that a JSON string carries
// as it is: up to the first quote, backslash or control byte.
inline size_t JsonStringRun(std::string_view bytes) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* p = begin;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i top_control = _mm_set1_epi8(0x1f);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // v <= 0x1f as unsigned bytes: the larger of v and 0x1f is 0x1f.
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, top_control), top_control);
    const __m128i marked =
        _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    const int mask = _mm_movemask_epi8(marked);
    if (mask != 0) return static_cast<size_t>(p - begin) + static_cast<size_t>(__builtin_ctz(mask));
    p += 16;
  }
#endif
  while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return static_cast<size_t>(p - begin);
}

}  // namespace korvane

// RapidJSON reads a stream of its own kind one byte per call; for memory it
// has faster paths, which these give the buffered stream too: white space
// and the plain runs of strings are taken a buffer at a time.
namespace rapidjson {

template <>
inline void SkipWhitespace<korvane::BufferedJsonStream>(korvane::BufferedJsonStream& is) {
  for (;;) {
    const std::string_view ahead = is.Ahead();
    size_t n = 0;
    while (n < ahead.size() &&
           (ahead[n] == ' ' || ahead[n] == '\n' || ahead[n] == '\r' || ahead[n] == '\t')) {
      ++n;
    }
    is.Skip(n);
    if (n < ahead.size() || ahead.empty()) return;
  }
}

template <>
template <>
inline void korvane::JsonParser::ScanCopyUnescapedString<korvane::BufferedJsonStream,
                                                         korvane::JsonParser::StackStream<char>>(
    korvane::BufferedJsonStream& is, korvane::JsonParser::StackStream<char>& os) {
  for (;;) {
    const std::string_view ahead = is.Ahead();
    const size_t n = korvane::JsonStringRun(ahead);
    if (n > 0) {
      std::memcpy(os.Push(static_cast<SizeType>(n)), ahead.data(), n);
      is.Skip(n);
    }
    if (n < ahead.size() || ahead.empty()) return;
  }
}

}  // namespace rapidjson
