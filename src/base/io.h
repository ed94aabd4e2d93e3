// Byte streams the commands read from and write to: a file descriptor or memory.
// A stream object is used by one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace korvane {

class OutStream {
 public:
  virtual ~OutStream() = default;
  // Writes all of data, or returns the error that stopped it.
  virtual Status Write(std::string_view data) = 0;
  // Whether the bytes end up on a terminal, which acts on control characters.
  virtual bool IsTerminal() const { return false; }
  // Where the next byte lands, when what is written after it can be taken
  // back: a regular file written at its end, or memory. Nothing for pipes,
  // terminals and files written in their middle.
  virtual std::optional<uint64_t> Mark() { return std::nullopt; }
  // Takes back every byte written since Mark() gave `mark`.
  // REQUIRES: mark came from this stream's Mark(), with no write before it since.
  virtual Status TakeBack(uint64_t mark);
  // Writes all of data as it is, also where Write masks control characters:
  // for JSON, whose escapes leave none that a terminal acts on.
  virtual Status WriteUnmasked(std::string_view data) { return Write(data); }
  // Writes the bytes of the open regular file fd from its offset to its
  // end without bringing them through this process, where the stream can
  // (a pipe): the kernel hands the file's pages on. Nothing where it
  // cannot, before anything is written; the caller then writes them itself.
  virtual std::optional<Status> WriteFileContents(int /*fd*/) { return std::nullopt; }
};

class InStream {
 public:
  virtual ~InStream() = default;
  // Reads up to capacity bytes into buffer; 0 means the end of the stream.
  virtual Result<size_t> Read(char* buffer, size_t capacity) = 0;
};

class FdOutStream : public OutStream {
 public:
  explicit FdOutStream(int fd) : fd_(fd) {}
  Status Write(std::string_view data) override;
  std::optional<uint64_t> Mark() override;
  Status TakeBack(uint64_t mark) override;
  std::optional<Status> WriteFileContents(int fd) override;

 private:
  int fd_;
};

class FdInStream : public InStream {
 public:
  explicit FdInStream(int fd) : fd_(fd) {}
  Result<size_t> Read(char* buffer, size_t capacity) override;

 private:
  int fd_;
};

class StringOutStream : public OutStream {
 public:
  Status Write(std::string_view data) override {
    text_.append(data);
    return Status();
  }
  std::optional<uint64_t> Mark() override { return text_.size(); }
  Status TakeBack(uint64_t mark) override {
    text_.resize(mark);
    return Status();
  }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

class StringInStream : public InStream {
 public:
  explicit StringInStream(std::string_view text) : text_(text) {}
  Result<size_t> Read(char* buffer, size_t capacity) override;

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Reads the stream to its end.
Result<std::string> ReadAll(InStream& in);

}  // namespace korvane
