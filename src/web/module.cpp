// The web module's export: Serve behind the symbol that the program looks up
// after loading korvane-web.so.
#include "web/module.h"

#include "web/web.h"

extern "C" __attribute__((visibility("default"))) const korvane::web::WebModule korvane_web_module{
    &korvane::web::Serve};
