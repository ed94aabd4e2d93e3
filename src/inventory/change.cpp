// Field lookup, the empty-value rule and the confirmation line.
#include "inventory/change.h"

#include "base/quote.h"
#include "store/ids.h"

namespace korvane::inventory {

Result<const Field*> FindField(std::span<const Field> fields, std::string_view word) {
  std::string names;
  for (const Field& field : fields) {
    if (field.name == word) return &field;
    if (!names.empty()) names += '|';
    names += field.name;
  }
  std::string message = "feld ";
  message += Quote(word);
  message += " ungueltig (";
  message += names;
  message += ")";
  return Fail(std::move(message));
}

Result<std::optional<std::string_view>> FieldValue(const Field& field, std::string_view value) {
  if (field.required && value.empty()) {
    std::string message = "feld ";
    message += Quote(field.name);
    message += " darf nicht leer sein";
    return Fail(std::move(message));
  }
  return store::NullIf(value);
}

void Confirm(OutStream& out, std::string_view what, std::string_view name, std::string_view id) {
  std::string line(what);
  line += name;
  line += " (";
  line += store::ShortId(id);
  line += ")\n";
  (void)out.Write(line);
}

}  // namespace korvane::inventory
