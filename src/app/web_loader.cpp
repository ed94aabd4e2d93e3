// Loading the web module for "serve": its image is copied from the program's
// own file into an anonymous memory file and opened from there, so the HTTP
// library and what it pulls in (TLS, compression) load only for this command.
#include "app/web_loader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "web/module.h"

// The module's bytes, placed in the program by app/web_module_image.cpp.
extern "C" const char korvane_web_module_image[];
extern "C" const char korvane_web_module_image_end[];

namespace korvane::app {

namespace {

Status LoadError(const std::string& what) { return Status::Error("web-Modul laden: " + what); }

// A memory file holding the module image; -1 with errno on failure.
int ImageFile() {
  int fd = ::memfd_create("korvane-web.so", MFD_CLOEXEC);
  if (fd < 0) return -1;
  FdOutStream out(fd);
  size_t size = static_cast<size_t>(korvane_web_module_image_end - korvane_web_module_image);
  if (!out.Write(std::string_view(korvane_web_module_image, size)).ok()) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace

Status ServeFromModule(store::Db& db, std::string_view address, OutStream& out) {
  int fd = ImageFile();
  if (fd < 0) return LoadError(std::strerror(errno));
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  // The module stays loaded until the process ends.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(fd);
  if (handle == nullptr) return LoadError(::dlerror());
  auto* module = static_cast<const web::WebModule*>(::dlsym(handle, web::kWebModuleSymbol));
  if (module == nullptr) return LoadError(::dlerror());
  return module->serve(db, address, out);
}

}  // namespace korvane::app
