// The line a command prints once its change is committed:
// "<what><subject> (<detail>)", e.g. "Host geaendert: web-01 (3f2a9c01be47)"
// or "Vorgang geaendert: 3f2a9c01be47 (status=erfolg)". The change stands
// whether or not the line can be written, so a write failure is ignored.
#pragma once
#include <string>
#include <string_view>

#include "base/io.h"

namespace korvane::cli {

inline void Confirm(OutStream& out, std::string_view what, std::string_view subject,
                    std::string_view detail) {
  std::string line(what);
  line += subject;
  line += " (";
  line += detail;
  line += ")\n";
  (void)out.Write(line);
}

}  // namespace korvane::cli
