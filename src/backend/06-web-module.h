// The one entry point of the web module: the program carries the module's
// image and loads it only for "serve", so no other command pays for the HTTP stack.
#pragma once
#include <string_view>

#include "io.h"
#include "sqlite_db.h"
#include "status.h"

namespace korvane {

// What the module hands the program; both are built from the same sources.
struct WebModule {
  Status (*serve)(Db& db, std::string_view address, OutStream& out);
};

// The exported symbol, a WebModule, that the program looks up.
inline constexpr const char* kWebModuleSymbol = "korvane_web_module";
// Loads the module from the image the program carries and runs its Serve
// (06-web.h); a module that cannot be loaded is reported as an error.
Status ServeFromModule(Db& db, std::string_view address, OutStream& out);

}  // namespace korvane
