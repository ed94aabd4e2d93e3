// Indented JSON in the dump's layout, for the listings and the inventory
// that other tools read: one space of indent per level, every member and
// element on a line of its own ("name": value), empty containers as {} and
// [], texts escaped by AppendJsonString. The caller gives each object's
// members in ascending byte order of their names, as the dump has them; the
// writer only lays them out. Appends to a string the caller owns; one
// writer per thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class JsonOut {
 public:
  explicit JsonOut(std::string& out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The name of the next member. REQUIRES: inside an object, names in
  // ascending byte order.
  void Key(std::string_view name);

  void Null();
  void Integer(int64_t value);
  // false, writing nothing, for infinities and NaN, which JSON cannot carry.
  bool Real(double value);
  void Text(std::string_view text);

 private:
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void NewLine(size_t depth);

  std::string& out_;
  std::vector<bool> empty_;  // per open container: nothing written in it yet
  bool after_key_ = false;
};

}  // namespace korvane
