// The error value: success or one message, with wrapping by a context text.
#include "base/status.h"

namespace korvane {

const std::string& Status::message() const {
  static const std::string kEmpty;
  return message_ ? *message_ : kEmpty;
}

Status Status::Wrap(std::string_view context) const {
  if (ok()) return *this;
  std::string text(context);
  text += ": ";
  text += *message_;
  return Status(std::move(text));
}

}  // namespace korvane
