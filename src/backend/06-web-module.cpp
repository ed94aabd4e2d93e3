// The web module's export: Serve behind the symbol that the program looks up
// after loading korvane-web.so.
#include "backend/06-web-module.h"

#include "backend/06-web.h"

extern "C" __attribute__((visibility("default"))) const korvane::WebModule korvane_web_module{
    &korvane::Serve};
