// The error value every operation returns: success, or one message text.
// Values are immutable once made and may be copied between threads.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace korvane {

// [[nodiscard]]: an error value that nobody looks at is a lost failure;
// a caller that means to ignore one says so with (void).
class [[nodiscard]] Status {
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

// The error half of a Result, made by Fail().
struct Failure {
  Status status;
};

inline Failure Fail(Status status) { return Failure{std::move(status)}; }
inline Failure Fail(std::string message) { return Failure{Status::Error(std::move(message))}; }

// A value or the error that kept it from being made; the subset of
// std::expected that we use, kept our own so that clang's libFuzzer builds
// (whose clang lacks std::expected with this standard library) share the code.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(Failure failure) : error_(std::move(failure.status)) {}
  template <class U = T>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Failure> &&
           !std::is_same_v<std::remove_cvref_t<U>, Result>) Result(U&& value)
      : value_(std::forward<U>(value)) {}

  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return has_value(); }

  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  template <class U>
  T value_or(U&& fallback) const& {
    return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
  }

  // The error; success when the Result holds a value.
  const Status& error() const { return error_; }

 private:
  std::optional<T> value_;
  Status error_;
};

}  // namespace korvane
