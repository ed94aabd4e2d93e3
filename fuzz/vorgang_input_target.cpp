// Fuzzes the operation input reader and validate: any bytes give a record or
// an error, and a record that passes validate keeps every rule.
#include "backend/04-vorgang-input.h"
#include "targets.h"
#include "utf8.h"

namespace korvane::fuzz {

namespace {

bool IsUtf8(std::string_view text) { return ReplaceInvalidUtf8(text) == text; }

void CheckValidRecord(const VorgangEingabe& v) {
  Require(!v.Typ.empty() && !v.Dienst.empty() && !v.Admin.empty(), "required field empty");
  Require(v.Status == "laufend" || v.Status == "erfolg" || v.Status == "fehler", "bad status");
  bool any_ok = false;
  for (const PositionEingabe& p : v.Positionen) {
    Require(p.Art == "material" || p.Art == "dienstleistung", "bad art");
    Require(!p.Inhalt.empty(), "empty inhalt");
    Require(p.Status == "offen" || p.Status == "ok", "bad line item status");
    any_ok = any_ok || p.Status == "ok";
  }
  Require(v.Status != "erfolg" || any_ok, "success without a done line item");
}

}  // namespace

int FuzzVorgangInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = ParseVorgangEingabe(text);
  if (!parsed) {
    Require(!parsed.error().message().empty(), "an error without a message");
    return 0;
  }
  VorgangEingabe& v = *parsed;
  for (const std::string* field : {&v.Typ, &v.Dienst, &v.Admin, &v.Host, &v.Verkaeufer, &v.Status}) {
    Require(IsUtf8(*field), "a field holds invalid UTF-8");
  }
  if (validate(v).ok()) CheckValidRecord(v);
  return 0;
}

}  // namespace korvane::fuzz
