// Reading files by path with the plain system calls.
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

// Reads errno, so call it directly after the failed system call, before anything can overwrite it.
Status SystemError(std::string_view what) {
  return Status::Error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

Result<InputFile> InputFile::Open(std::string_view path) {
  // open needs a terminating NUL, which a string_view does not promise.
  const std::string file(path);
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(SystemError("oeffnen"));
  return InputFile(fd);
}

// Leaves -1 behind, so the moved-from object's destructor closes nothing.
InputFile::InputFile(InputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::IsEmptyFile() const {
  struct stat info {};
  // A pipe can report size 0 with data still to come, hence the regular-file test; a failed fstat
  // yields false.
  return ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

Result<size_t> InputFile::Read(char* buffer, size_t capacity) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, capacity);
    if (n >= 0) return static_cast<size_t>(n);
    // EINTR means a signal came before any byte was read, so the read is repeated.
    if (errno != EINTR) return Fail(SystemError("lesen"));
  }
}

}  // namespace korvane
