// The error value every operation returns: success, or one message text.
// Values are immutable once made and may be copied between threads.
#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvane {

class Status {
 public:
  // Success.
  Status() = default;
  static Status Error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !message_.has_value(); }
  // The message text; empty for success.
  const std::string& message() const;

  // "context: message" for an error; success stays success.
  Status Wrap(std::string_view context) const;

 private:
  explicit Status(std::string message) : message_(std::move(message)) {}
  std::optional<std::string> message_;
};

// A value or the error that kept it from being made.
template <class T>
using Result = std::expected<T, Status>;

inline std::unexpected<Status> Fail(Status status) { return std::unexpected<Status>(std::move(status)); }
inline std::unexpected<Status> Fail(std::string message) {
  return std::unexpected<Status>(Status::Error(std::move(message)));
}

}  // namespace korvane
