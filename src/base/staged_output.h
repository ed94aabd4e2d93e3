// Output that reaches its stream whole or not at all, without holding all
// of it in memory. Where the stream can take bytes back (a regular file
// written at its end, memory), the text goes straight to it and is taken
// back on failure; otherwise (a pipe, a terminal) it waits in an unnamed
// temporary file in $TMPDIR (else /tmp), and in memory only when no such
// file can be made. The text passes through a buffer of about kChunk bytes
// that is handed on at line ends, since a terminal's stream wants whole
// characters. The first failure to write is kept and returned by Finish();
// memory that runs out throws std::bad_alloc (MappedBuffer). One thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/io.h"
#include "base/mapped_buffer.h"
#include "base/status.h"

namespace korvane {

class StagedOutput {
 public:
  static constexpr size_t kChunk = size_t{1} << 20;

  explicit StagedOutput(OutStream& out);
  // Unless Finish() succeeded: takes back what reached the stream.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Room for n more bytes and the end of what was written, as in
  // MappedBuffer; Append copies text.
  char* Room(size_t n) { return buffer_.Room(n); }
  void Advance(char* to) {
    buffer_.Advance(to);
    if (buffer_.size() >= kChunk) HandOn();
  }
  void Append(std::string_view text) {
    buffer_.Append(text);
    if (buffer_.size() >= kChunk) HandOn();
  }
  // Hands the whole text to the stream. The first failure to write, here or
  // before, is returned, and what reached the stream is taken back.
  Status Finish();

 private:
  // Hands on the buffer up to its last line end.
  void HandOn();
  Status Deliver(std::string_view bytes);
  Status CopySpoolToStream();

  OutStream& out_;
  std::optional<uint64_t> mark_;  // where the text begins in a stream that takes back
  int spool_ = -1;                // the temporary file, or -1
  MappedBuffer buffer_;
  Status error_;
  bool finished_ = false;
};

}  // namespace korvane
