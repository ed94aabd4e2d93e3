// Loading the web module: the HTTP library and what it pulls in (TLS,
// compression) would otherwise be loaded, and cost start-up time, in every run.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "backend/06-web-module.h"

namespace korvane {

namespace {

// The folder of the running program, from the kernel rather than argv[0].
std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string text(path, static_cast<size_t>(n));
  size_t slash = text.rfind('/');
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

// Beside the program in a build tree; under lib/korvane once installed.
std::vector<std::string> ModuleCandidates() {
  const std::string folder = ProgramFolder();
  const std::string file(kWebModuleFile);
  return {folder + "/" + file, folder + "/../lib/korvane/" + file};
}

}  // namespace

Status ServeFromModule(Db& db, std::string_view address, OutStream& out) {
  std::string failures;
  for (const std::string& candidate : ModuleCandidates()) {
    if (::access(candidate.c_str(), F_OK) != 0) continue;
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      failures = ::dlerror();
      break;
    }
    // The module stays loaded until the process ends.
    auto* module = static_cast<const WebModule*>(::dlsym(handle, kWebModuleSymbol));
    if (module == nullptr) return Status::Error("web-Modul " + candidate + ": " + ::dlerror());
    return module->serve(db, address, out);
  }
  if (failures.empty()) failures = "nicht gefunden neben dem Programm oder in ../lib/korvane";
  return Status::Error("web-Modul " + std::string(kWebModuleFile) + ": " + failures);
}

}  // namespace korvane
