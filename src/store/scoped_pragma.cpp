// Reading, setting and restoring one integer PRAGMA of a connection.
#include "store/scoped_pragma.h"

namespace korvane::store {

ScopedPragma::ScopedPragma(Db& db, std::string_view name, int64_t value) : db_(db), name_(name) {
  auto current = db_.Prepare("PRAGMA " + name_);
  if (!current || !current->Step().value_or(false)) return;
  previous_ = current->ColumnInt64(0);
  if (!db_.Exec("PRAGMA " + name_ + " = " + std::to_string(value)).ok()) previous_.reset();
}

ScopedPragma::~ScopedPragma() {
  if (previous_) (void)db_.Exec("PRAGMA " + name_ + " = " + std::to_string(*previous_));
}

}  // namespace korvane::store
