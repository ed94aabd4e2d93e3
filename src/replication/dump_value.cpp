// A store value's dump text appended to a string.
#include "replication/dump_value.h"

namespace korvane::replication {

void AppendDumpValue(std::string& out, const store::Value& value) {
  const size_t start = out.size();
  // PutDumpValue is given no end pointer, so the string first grows to the most it may write.
  out.resize(start + DumpValueRoom(value));
  char* end = PutDumpValue(out.data() + start, value);
  // For the integer 7 the string grew by 32 bytes and keeps one. After nullptr, cutting back to
  // start leaves the caller's text as it was.
  out.resize(end == nullptr ? start : static_cast<size_t>(end - out.data()));
}

store::Value CellValue(const DumpRows& rows, const DumpCell& cell) {
  store::Value value;
  switch (cell.kind) {
    case DumpCell::kInteger:
      value.type = store::ValueType::kInteger;
      value.integer = cell.integer;
      break;
    case DumpCell::kReal:
      value.type = store::ValueType::kReal;
      value.real = cell.real;
      break;
    case DumpCell::kText:
      value.type = store::ValueType::kText;
      // Still a view: the value must not be used once rows is cleared or destroyed.
      value.text = rows.Text(cell);
      break;
    default: break;
  }
  return value;
}

}  // namespace korvane::replication
