// The one entry point of the web module: the program carries the module's
// image and loads it only for "serve" (app/web_loader.h), so no other command
// pays for the HTTP stack.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::web {

// What the module hands the program; both are built from the same sources.
struct WebModule {
  Status (*serve)(store::Db& db, std::string_view address, OutStream& out);
};

// The exported symbol, a WebModule, that the program looks up.
inline constexpr const char* kWebModuleSymbol = "korvane_web_module";

}  // namespace korvane::web
