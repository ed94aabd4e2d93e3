// A column's type affinity and the values as such a column stores them.
// SQLite converts a value that is bound to a column: a number bound to a
// TEXT column is stored as its text, a text that looks like a number bound
// to an INTEGER column as that number. Code that compares a value from
// elsewhere (a dump, say) with the store's copy must compare it in that
// stored form, or it finds a difference the store can never take in.
// One StoredForm per thread, like its connection.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"
#include "store/sqlite_db.h"

namespace korvane::store {

enum class Affinity { kText, kNumeric, kInteger, kReal, kBlob };

// SQLite's rules for a declared type: "INT" in it gives INTEGER; else
// "CHAR", "CLOB" or "TEXT" gives TEXT; else "BLOB" or no type gives BLOB;
// else "REAL", "FLOA" or "DOUB" gives REAL; anything else NUMERIC. Letters
// in any case.
Affinity AffinityOf(std::string_view declared_type);

class StoredForm {
 public:
  // A statement on db that reads no table, for the conversions that SQLite
  // itself must make (the text of a real number, the number in a text).
  static Result<StoredForm> Prepare(Db& db);

  // value as a column of this affinity stores it. A converted text lives in
  // text_buffer; the result's text may point into it or into value's.
  Result<Value> Apply(const Value& value, Affinity affinity, std::string& text_buffer);

 private:
  StoredForm(Stmt as_text, Stmt as_itself)
      : as_text_(std::move(as_text)), as_itself_(std::move(as_itself)) {}
  Stmt as_text_;    // CAST(?1 AS TEXT)
  Stmt as_itself_;  // ?1, read with numeric affinity
};

}  // namespace korvane::store
