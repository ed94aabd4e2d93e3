// Files named by path, read through a stream. For commands that work on
// files they are given rather than on the store. An object is used by one thread at a time.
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

}  // namespace korvane
