// The one failure value shared by every unit of morbex.
#pragma once

#include <expected>
#include <string>

namespace morbex {

/// A failure: one fixed, lower-case message without a final full stop.
/// Operations that can fail return `Result<T>`, never a value and an Error
/// together; the driver alone prints the message.
struct Error {
  std::string Message;

  friend bool operator==(const Error&, const Error&) = default;
};

template <typename T>
using Result = std::expected<T, Error>;

/// Shorthand for `std::unexpected(Error{message})`.
inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace morbex
