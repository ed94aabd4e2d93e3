// Field lookup and the empty-value rule.
#include "inventory/change.h"

#include "base/quote.h"
#include "cli/stored_words.h"
#include "store/ids.h"

namespace korvane::inventory {

// Turns the field word and value of a set command into the matching table entry and a storable
// value; the names passed over are gathered so that a failed search can list them all.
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
  // Text that may not be stored fails here, before ChangeDeploy opens its write transaction.
  Status stored = cli::CheckStoredText(value);
  if (!stored.ok()) return Fail(stored);
  return store::NullIf(value);
}

}  // namespace korvane::inventory
