// Files named by path: one read through a stream, and one rewritten in
// place with new contents. For commands that work on files they are given
// rather than on the store. An object is used by one thread at a time.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"

namespace korvane {

// A file open for reading, read through the stream interface; closed when
// the object goes.
class InputFile : public InStream {
 public:
  // "oeffnen: <system message>" when the file cannot be opened.
  static Result<InputFile> Open(std::string_view path);
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override;

  // Whether the file is a regular file without a byte in it.
  bool IsEmptyFile() const;
  // "lesen: <system message>" on a failed read (a folder, say).
  Result<size_t> Read(char* buffer, size_t capacity) override;

 private:
  explicit InputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Replaces the contents of the existing file at path with text, keeping the
// file itself (its inode, owner and mode). The room for the new contents is
// reserved before the first byte is written, so that a full disk fails the
// call with the file as it was; on file systems that cannot reserve room a
// failed write may leave it cut short. "oeffnen: ...", "schreiben: ..." with
// the system's message on a failure.
Status RewriteFile(std::string_view path, std::string_view text);

}  // namespace korvane
