// Compact JSON for rows of texts; the Row map already keeps its keys in byte
// order, so members come out sorted without further work.
#include "backend/06-web-json.h"

#include "json_write.h"

namespace korvane {

std::string RowsJson(const Rows& rows) {
  std::string out = "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out += ',';
    out += '{';
    bool first = true;
    for (const auto& [name, value] : rows[i]) {
      if (!first) out += ',';
      first = false;
      AppendJsonString(out, name);
      out += ':';
      AppendJsonString(out, value);
    }
    out += '}';
  }
  out += "]\n";
  return out;
}

}  // namespace korvane
