// The legacy codec over caller-provided storage. Private to the library;
// Decode and Encode are built on these.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/error.hpp"

namespace morbex::legacy::internal {

/// A decoded address whose payload lies in the caller's buffer.
struct Decoded {
  std::uint8_t Version = 0;
  std::span<const std::uint8_t> Payload;
};

/// Decode, with `raw` (cleared first) holding the decoded bytes; the
/// payload refers to them. The same Errors as Decode.
[[nodiscard]] Result<Decoded> decode(std::vector<std::uint8_t>& raw, std::string_view text);

/// Appends the Base58Check text of {version, payload}.
void encodeTo(std::string& out, std::uint8_t version, std::span<const std::uint8_t> payload);

}  // namespace morbex::legacy::internal
