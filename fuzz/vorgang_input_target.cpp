// Fuzzes the operation input reader and Validate: any bytes give a record or
// an error, a record that passes Validate keeps every rule, text after the
// value (a NUL byte included) is never accepted, and an escaped surrogate
// is never a fault: one without its partner becomes U+FFFD.
#include <string>

#include "base/utf8.h"
#include "journal/vorgang_input.h"
#include "journal/vorgang_reader.h"
#include "targets.h"

namespace korvane::fuzz {

namespace {

using journal::PositionInput;
using journal::VorgangInput;

void CheckValidRecord(const VorgangInput& v) {
  Require(!v.typ.empty() && !v.dienst.empty() && !v.admin.empty(), "required field empty");
  Require(v.status == "laufend" || v.status == "erfolg" || v.status == "fehler", "bad status");
  bool any_ok = false;
  for (const PositionInput& p : v.positionen) {
    Require(p.art == "material" || p.art == "dienstleistung", "bad art");
    Require(!p.inhalt.empty(), "empty inhalt");
    Require(p.status == "offen" || p.status == "ok", "bad line item status");
    any_ok = any_ok || p.status == "ok";
  }
  Require(v.status != "erfolg" || any_ok, "success without a done line item");
}

}  // namespace

int FuzzVorgangInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = journal::ParseVorgangInput(text);
  if (!parsed) {
    Require(!parsed.error().message().empty(), "an error without a message");
    Require(parsed.error().message().find("Surrogat") == std::string::npos,
            "an escaped surrogate was refused");
    return 0;
  }
  std::string followed(text);
  followed += 'x';
  Require(!journal::ParseVorgangInput(followed), "text after the value was accepted");
  VorgangInput& v = *parsed;
  for (const std::string* field : {&v.typ, &v.dienst, &v.admin, &v.host, &v.verkaeufer, &v.status,
                                   &v.von_artikel, &v.nach_artikel}) {
    Require(IsUtf8(*field), "a field holds invalid UTF-8");
  }
  for (const PositionInput& p : v.positionen) {
    Require(IsUtf8(p.artikel) && IsUtf8(p.aktion), "a line item's name holds invalid UTF-8");
  }
  if (journal::Validate(v).ok()) CheckValidRecord(v);
  return 0;
}

}  // namespace korvane::fuzz
