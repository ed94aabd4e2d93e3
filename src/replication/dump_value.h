// The text of one store value in a dump, written by one function for both
// that need it: the export writes it into its buffer, and the tie rule
// (replication/tie_rule.h) compares two copies of a row by these texts, so
// it must see exactly the bytes the export writes. Pure functions,
// thread-safe.
#pragma once
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>

#include "base/json_write.h"
#include "replication/dump_rows.h"
#include "store/sqlite_db.h"

namespace korvane::replication {

// Room for the text of null or a number: an integer takes at most 20
// bytes, a real at most 25 (-0.0000012345678901234567).
inline constexpr size_t kDumpNumberRoom = 32;

// The most bytes PutDumpValue writes for value.
constexpr size_t DumpValueRoom(const store::Value& value) {
  const bool bytes = value.type == store::ValueType::kText || value.type == store::ValueType::kBlob;
  return bytes ? JsonStringRoom(value.text.size()) : kDumpNumberRoom;
}

// Writes the value's text at `at`: null, an integer's digits, a real's
// shortest form (JsonReal), a text, or a BLOB as a text of the same bytes,
// as a JSON string (PutJsonString). Returns the end of what it wrote; an
// infinite or NaN real, which JSON cannot carry, gives nullptr and writes
// nothing.
// Inline, as the export writes every value of the store through it.
// REQUIRES: at has room for DumpValueRoom(value) bytes.
inline char* PutDumpValue(char* at, const store::Value& value) {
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

// Appends the value's text as PutDumpValue writes it; nothing for an
// infinite or NaN real.
void AppendDumpValue(std::string& out, const store::Value& value);

// A dump cell as the value the store holds once it is bound: absent and
// null as NULL, a number as the number, a text as a view into rows. Lists
// and objects, which no store column takes, are NULL here too.
store::Value CellValue(const DumpRows& rows, const DumpCell& cell);

}  // namespace korvane::replication
