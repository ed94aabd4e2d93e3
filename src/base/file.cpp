// Reading and rewriting files by path with the plain system calls.
#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace korvane {

namespace {

Status SystemError(std::string_view what) {
  return Status::Error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

Result<InputFile> InputFile::Open(std::string_view path) {
  const std::string file(path);
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("oeffnen"));
  return InputFile(fd);
}

InputFile::InputFile(InputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::IsEmptyFile() const {
  struct stat info {};
  return ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

Result<size_t> InputFile::Read(char* buffer, size_t capacity) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, capacity);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return Fail(SystemError("lesen"));
  }
}

Status RewriteFile(std::string_view path, std::string_view text) {
  const std::string file(path);
  int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return SystemError("oeffnen");
  Status result;
  // Room past the end is reserved without changing the file's size, so a
  // refusal leaves the old contents whole; a file system that cannot
  // reserve (EOPNOTSUPP) gets the writes unprepared.
  if (!text.empty() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
      errno != EOPNOTSUPP) {
    result = SystemError("schreiben");
  }
  size_t done = 0;
  while (result.ok() && done < text.size()) {
    ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = SystemError("schreiben");
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (result.ok() && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0)
    result = SystemError("schreiben");
  if (::close(fd) != 0 && result.ok()) result = SystemError("schreiben");
  return result;
}

}  // namespace korvane
