// File-descriptor and in-memory streams; writes retry until every byte is out.
#include "base/io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane {

Status FdOutStream::Write(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::Error(std::string("schreiben: ") + std::strerror(errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Status();
}

Result<size_t> FdInStream::Read(char* buffer, size_t capacity) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, capacity);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return Fail(std::string("lesen: ") + std::strerror(errno));
  }
}

Result<size_t> StringInStream::Read(char* buffer, size_t capacity) {
  size_t n = std::min(capacity, text_.size() - pos_);
  std::memcpy(buffer, text_.data() + pos_, n);
  pos_ += n;
  return n;
}

Result<std::string> ReadAll(InStream& in) {
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    auto n = in.Read(buffer, sizeof buffer);
    if (!n) return Fail(n.error());
    if (*n == 0) return text;
    text.append(buffer, *n);
  }
}

}  // namespace korvane
