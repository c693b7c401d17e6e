// The command's options: where the addresses begin, the help request, and
// the usage text. No option is defined.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace morbex::cmd::internal {

/// The outcome of option parsing: the index of the first address argument,
/// or the exit status of a run that ends here.
struct Parsed {
  std::size_t FirstAddress = 0;
  std::optional<int> Exit;
};

/// Finds where the addresses of `argv` (the program name first) begin,
/// answers a help request with the usage text on `errFd` (status 0) and
/// rejects anything else that looks like an option before the first
/// address with a line that says why and the usage text (status 2).
[[nodiscard]] Parsed parseOptions(std::span<const std::string_view> argv, int errFd);

}  // namespace morbex::cmd::internal
