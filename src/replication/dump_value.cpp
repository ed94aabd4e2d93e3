// A store value's dump text, straight into the caller's memory.
#include "replication/dump_value.h"

#include <charconv>
#include <cstring>

namespace korvane::replication {

char* PutDumpValue(char* at, const store::Value& value) {
  switch (value.type) {
    case store::ValueType::kNull: std::memcpy(at, "null", 4); return at + 4;
    case store::ValueType::kInteger:
      return std::to_chars(at, at + kDumpNumberRoom, value.integer).ptr;
    case store::ValueType::kReal: {
      auto json = JsonReal(value.real);
      if (!json) return nullptr;
      std::memcpy(at, json->data(), json->size());
      return at + json->size();
    }
    default: return PutJsonString(at, value.text);  // a text, or a BLOB as its bytes
  }
}

void AppendDumpValue(std::string& out, const store::Value& value) {
  const size_t start = out.size();
  out.resize(start + DumpValueRoom(value));
  char* end = PutDumpValue(out.data() + start, value);
  out.resize(end == nullptr ? start : static_cast<size_t>(end - out.data()));
}

}  // namespace korvane::replication
