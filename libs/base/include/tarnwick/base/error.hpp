#pragma once

#include <expected>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace tarnwick {

enum class ErrorKind {
  invalid_input,
  already_exists,
  system,  // the operating system's own error; code() tells which
};

// A failure with the text a user sees and the chain of causes behind it.
// Context added by an outer step becomes the shown text; the inner error stays
// reachable as the cause, and kind and code travel outward unchanged.
class Error {
 public:
  static Error invalid_input(std::string text);
  static Error already_exists(std::string text);
  static Error system(std::error_code code, std::string text);
  // The system's error with its own description as the text.
  static Error system(std::error_code code);
  static Error from_errno(int errno_value);

  ErrorKind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  std::error_code code() const { return code_; }
  const Error* cause() const { return cause_.get(); }

  // Returns an error that shows `context` and keeps this one as its cause.
  Error with_context(std::string context) const&;
  Error with_context(std::string context) &&;

 private:
  Error(ErrorKind kind, std::error_code code, std::string text);

  ErrorKind kind_;
  std::error_code code_;
  std::string text_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;

// Puts `context` in front of a failed result; a success passes unchanged.
template <class T>
Result<T> with_context(Result<T> result, std::string context) {
  if (!result) return std::unexpected(std::move(result).error().with_context(std::move(context)));
  return result;
}

}  // namespace tarnwick
