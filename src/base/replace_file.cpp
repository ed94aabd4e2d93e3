// Replacing a file by a new one beside it with the plain system calls.
#include "base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace korvane {

namespace {

// Swaps in new file contents by writing a temporary file and renaming it over the target.
// ReplaceFile carries one Status through writing, setting the mode, syncing, closing and renaming;
// the first failure skips the later steps except the close, and leads to the unlink. This helper
// reads errno, so it must be called before another system call can change it.
Status SystemError(std::string_view what) {
  return Status::Error(std::string(what) + ": " + std::strerror(errno));
}

// The folder of path ("." for a bare name) and the name in it.
std::pair<std::string, std::string> Split(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  return {slash == 0 ? std::string("/") : std::string(path.substr(0, slash)),
          std::string(path.substr(slash + 1))};
}

Status WriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemError("schreiben");
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    done += static_cast<size_t>(n);
  }
  return Status();
}

// Makes the rename itself durable.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

Status ReplaceFile(std::string_view path, std::string_view text) {
  const std::string target(path);
  const auto [folder, name] = Split(path);
  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string temp = folder + "/." + name + ".korvane-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return SystemError("anlegen");
  struct stat old {};
  mode_t mode = 0;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 027 gives 0640. The mode is set explicitly because mkostemp creates the file as
    // 0600.
    mode = 0644 & ~mask;
  }
  Status st = WriteAll(fd, text);
  if (st.ok() && ::fchmod(fd, mode) != 0) st = SystemError("schreiben");
  if (st.ok() && ::fsync(fd) != 0) st = SystemError("schreiben");
  // close stands first in the condition so that it runs even after a failure, whose message is
  // then kept.
  if (::close(fd) != 0 && st.ok()) st = SystemError("schreiben");
  if (st.ok() && ::rename(temp.c_str(), target.c_str()) != 0) st = SystemError("ersetzen");
  if (!st.ok()) {
    ::unlink(temp.c_str());
    return st;
  }
  SyncFolder(folder);
  return Status();
}

}  // namespace korvane
