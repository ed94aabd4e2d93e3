// Loading the web overview for "serve": the web code is a module whose image
// the program carries; only this command loads it (and the HTTP library with
// it). Runs on the entry's thread; the module stays loaded until the end.
#pragma once
#include <string_view>

#include "base/io.h"
#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::app {

// Loads the module from the image the program carries and runs its Serve
// (web/web.h); a module that cannot be loaded is reported as an error.
Status ServeFromModule(store::Db& db, std::string_view address, OutStream& out);

}  // namespace korvane::app
