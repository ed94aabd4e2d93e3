// The indented layout: a separator and a line break before each member or
// element, the closing bracket on a line of its own unless nothing came.
#include "base/json_out.h"

#include <charconv>

#include "base/json_write.h"

namespace korvane {

void JsonOut::NewLine(size_t depth) {
  out_ += '\n';
  out_.append(depth, ' ');
}

void JsonOut::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (empty_.empty()) return;  // the document's one value
  if (!empty_.back()) out_ += ',';
  empty_.back() = false;
  NewLine(empty_.size());
}

void JsonOut::Key(std::string_view name) {
  if (!empty_.back()) out_ += ',';
  empty_.back() = false;
  NewLine(empty_.size());
  AppendJsonString(out_, name);
  out_ += ": ";
  after_key_ = true;
}

void JsonOut::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  empty_.push_back(true);
}

void JsonOut::Close(char bracket) {
  const bool was_empty = empty_.back();
  empty_.pop_back();
  if (!was_empty) NewLine(empty_.size());
  out_ += bracket;
}

void JsonOut::Null() {
  BeforeValue();
  out_ += "null";
}

void JsonOut::Integer(int64_t value) {
  BeforeValue();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

bool JsonOut::Real(double value) {
  auto text = JsonReal(value);
  if (!text) return false;
  BeforeValue();
  out_ += *text;
  return true;
}

void JsonOut::Text(std::string_view text) {
  BeforeValue();
  AppendJsonString(out_, text);
}

}  // namespace korvane
