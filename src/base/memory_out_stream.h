// An output stream that holds what is written in memory, in a buffer that
// grows without copying (base/mapped_buffer.h): for a whole dump that must
// be complete before it is used. Marks and takes back like a file written
// at its end, so an export that fails leaves nothing in it. Writing never
// fails; memory that runs out throws std::bad_alloc, as a std::string would.
// One thread at a time.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/io.h"
#include "base/mapped_buffer.h"
#include "base/status.h"

namespace korvane {

class MemoryOutStream : public OutStream {
 public:
  Status Write(std::string_view data) override {
    text_.Append(data);
    return Status();
  }
  std::optional<uint64_t> Mark() override { return text_.size(); }
  Status TakeBack(uint64_t mark) override {
    text_.Truncate(static_cast<size_t>(mark));
    return Status();
  }
  std::string_view view() const { return text_.view(); }
  // Empties the stream and keeps its memory for the next text.
  void clear() { text_.Truncate(0); }

 private:
  MappedBuffer text_;
};

}  // namespace korvane
