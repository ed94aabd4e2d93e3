/*
 * Turns a value into the form in which an SQLite column would store it. AffinityOf reads the
 * affinity from a declared type; StoredForm::Apply hands back values that need no conversion as
 * they are and passes the others through one of two prepared statements, then settles whether a
 * number is an integer or a real. Successive calls share both statements, so each run ends with a
 * reset before the next bind.
 */
#include "store/affinity.h"

#include <cctype>
#include <cmath>
#include <string>

namespace korvane::store {

namespace {

bool Contains(const std::string& upper, std::string_view part) {
  return upper.find(part) != std::string::npos;
}

// Whether the store would change the value's type: only then is SQLite asked.
bool Converts(const Value& value, Affinity affinity) {
  switch (affinity) {
    case Affinity::kText:
      return value.type == ValueType::kInteger || value.type == ValueType::kReal;
    case Affinity::kNumeric:
    case Affinity::kInteger:
      return value.type == ValueType::kText || value.type == ValueType::kReal;
    case Affinity::kReal:
      return value.type == ValueType::kText || value.type == ValueType::kInteger;
    case Affinity::kBlob: return false;
  }
  return false;
}

// A real number with an integer's exact value, stored by an INTEGER or
// NUMERIC column as that integer.
bool IsExactInteger(double real) {
  // Both bounds are strict: 2^63 does not fit in int64_t, and the cast in Apply needs a value that
  // does. 3.0 passes, 3.5 fails the comparison with trunc, infinity and NaN fail isfinite.
  return std::isfinite(real) && real == std::trunc(real) && real > -9223372036854775808.0 &&
         real < 9223372036854775808.0;
}

Status Bind(Stmt& stmt, const Value& value) {
  switch (value.type) {
    case ValueType::kInteger: return stmt.BindInt64(1, value.integer);
    case ValueType::kReal: return stmt.BindDouble(1, value.real);
    // Only text gets here: Converts says no to null and blob.
    default: return stmt.BindTextView(1, value.text);
  }
}

}  // namespace

Affinity AffinityOf(std::string_view declared_type) {
  std::string upper(declared_type);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // INT must be tested first: "FLOATING POINT" contains FLOA, but also the INT of POINT, and so
  // gives INTEGER.
  if (Contains(upper, "INT")) return Affinity::kInteger;
  if (Contains(upper, "CHAR") || Contains(upper, "CLOB") || Contains(upper, "TEXT")) {
    return Affinity::kText;
  }
  if (upper.empty() || Contains(upper, "BLOB")) return Affinity::kBlob;
  if (Contains(upper, "REAL") || Contains(upper, "FLOA") || Contains(upper, "DOUB")) {
    return Affinity::kReal;
  }
  return Affinity::kNumeric;
}

Result<StoredForm> StoredForm::Prepare(Db& db) {
  auto as_text = db.Prepare("SELECT CAST(?1 AS TEXT)");
  if (!as_text) return Fail(as_text.error());
  auto as_itself = db.Prepare("SELECT ?1");
  if (!as_itself) return Fail(as_itself.error());
  return StoredForm(std::move(*as_text), std::move(*as_itself));
}

Result<Value> StoredForm::Apply(const Value& value, Affinity affinity, std::string& text_buffer) {
  if (!Converts(value, affinity)) return value;
  Stmt& stmt = affinity == Affinity::kText ? as_text_ : as_itself_;
  Status st = Bind(stmt, value);
  if (!st.ok()) return Fail(st);
  auto row = stmt.Step();
  if (!row) {
    stmt.Reset();
    return Fail(row.error());
  }
  Value stored = affinity == Affinity::kText ? stmt.ColumnValue(0) : stmt.ColumnNumericValue(0);
  if (stored.type == ValueType::kText || stored.type == ValueType::kBlob) {
    // SQLite's column text lasts only until the reset below, so it is copied first.
    text_buffer.assign(stored.text);
    stored.text = text_buffer;
  }
  stmt.Reset();
  // The text "12" for a REAL column is read as the integer 12 and becomes 12.0; the text "3.0" for
  // an INTEGER column ends as 3, while "3.5" stays real.
  if (affinity == Affinity::kReal && stored.type == ValueType::kInteger) {
    stored.type = ValueType::kReal;
    stored.real = static_cast<double>(stored.integer);
  } else if (affinity != Affinity::kReal && stored.type == ValueType::kReal &&
             IsExactInteger(stored.real)) {
    stored.type = ValueType::kInteger;
    stored.integer = static_cast<int64_t>(stored.real);
  }
  return stored;
}

}  // namespace korvane::store
