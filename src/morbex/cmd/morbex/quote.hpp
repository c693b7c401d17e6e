// The command's error lines, which name the argument in a quoted form that
// always stays on one line.
#pragma once

#include <string>
#include <string_view>

#include "morbex/error.hpp"

namespace morbex::cmd::internal {

/// `text` as a double-quoted string: printable code points unchanged, the
/// quote and the backslash escaped, the usual control characters as \n and
/// the like, other code points below 0x20 and the bytes of invalid UTF-8
/// as \xHH, code points that are not printable as \uHHHH or \UHHHHHHHH.
[[nodiscard]] std::string quote(std::string_view text);

/// Appends "unable to `what` address `quote(arg)`: `error.Message`" and a
/// newline to `out`.
void appendErrorLine(std::string& out, std::string_view what, std::string_view arg,
                     const Error& error);

/// Writes the line of appendErrorLine to `errFd`.
void errorLine(int errFd, std::string_view what, std::string_view arg, const Error& error);

}  // namespace morbex::cmd::internal
