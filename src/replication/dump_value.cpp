// A store value's dump text appended to a string.
#include "replication/dump_value.h"

namespace korvane::replication {

void AppendDumpValue(std::string& out, const store::Value& value) {
  const size_t start = out.size();
  out.resize(start + DumpValueRoom(value));
  char* end = PutDumpValue(out.data() + start, value);
  out.resize(end == nullptr ? start : static_cast<size_t>(end - out.data()));
}

}  // namespace korvane::replication
