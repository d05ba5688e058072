/*
 * Builds Error values that carry a kind, a std::error_code and a text. The system overloads turn a
 * file_exists code into the already_exists kind, and with_context wraps an error as the shared
 * cause of a new one.
 */
#include "tarnwick/base/error.hpp"

namespace tarnwick {

Error::Error(ErrorKind kind, std::error_code code, std::string text)
    : kind_(kind), code_(code), text_(std::move(text)) {}

Error Error::invalid_input(std::string text) {
  return Error(ErrorKind::invalid_input, std::make_error_code(std::errc::invalid_argument),
               std::move(text));
}

Error Error::already_exists(std::string text) {
  return Error(ErrorKind::already_exists, std::make_error_code(std::errc::file_exists),
               std::move(text));
}

Error Error::system(std::error_code code, std::string text) {
  // EEXIST from the system lands in the same kind as already_exists(), so callers need test only
  // one.
  const auto kind = code == std::errc::file_exists ? ErrorKind::already_exists : ErrorKind::system;
  return Error(kind, code, std::move(text));
}

Error Error::system(std::error_code code) { return system(code, code.message()); }

Error Error::from_errno(int errno_value) {
  return system(std::error_code(errno_value, std::system_category()));
}

Error Error::with_context(std::string context) const& {
  return Error(*this).with_context(std::move(context));
}

Error Error::with_context(std::string context) && {
  // The outer error keeps the kind and code, so checks on a wrapped error still match; only its
  // text changes.
  Error outer(kind_, code_, std::move(context));
  outer.cause_ = std::make_shared<const Error>(std::move(*this));
  return outer;
}

}  // namespace tarnwick
