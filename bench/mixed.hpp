// Random addresses of mixed forms, made with the morbex encoders, for the
// benchmarks: each a random 20-byte hash in one of 22 forms, taken in turn:
// the six legacy version bytes; the six CashAddr prefixes in lower and in
// upper case; and the two main-network CashAddr texts without prefix, in
// lower and in upper case. CashAddr texts are of a random type (P2KH or
// P2SH). The generator is initialised with 42, so a count gives the same
// texts on every run.
#pragma once

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/legacy/legacy.hpp"

namespace morbex::bench {

inline constexpr std::uint8_t legacyVersions[] = {legacy::P2KH,        legacy::P2KHCopay,
                                                  legacy::P2SH,        legacy::P2SHCopay,
                                                  legacy::P2KHTestnet, legacy::P2SHTestnet};

inline constexpr std::string_view cashPrefixes[] = {
    cashaddress::BitcoinCash.MainNet, cashaddress::BitcoinCash.TestNet,
    cashaddress::BitcoinCash.RegTest, cashaddress::ECash.MainNet,
    cashaddress::ECash.TestNet,       cashaddress::ECash.RegTest};

// Only these two can be read without a prefix: they are the defaults that
// NewFromString tries.
inline constexpr std::string_view barePrefixes[] = {cashaddress::BitcoinCash.MainNet,
                                                    cashaddress::ECash.MainNet};

inline constexpr std::size_t formCount =
    std::size(legacyVersions) + 2 * std::size(cashPrefixes) + 2 * std::size(barePrefixes);
static_assert(formCount == 22);

// The generated texts are ASCII by construction.
inline std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

inline std::string mixedAddress(std::size_t form, std::mt19937_64& gen) {
  std::uniform_int_distribution<unsigned> byte(0, 255);
  std::vector<std::uint8_t> payload(20);
  for (auto& b : payload) b = static_cast<std::uint8_t>(byte(gen));
  const auto type = static_cast<std::uint8_t>(byte(gen) & 1);
  const auto cashText = [&](std::string_view prefix) {
    return *cashaddress::Encode({std::string(prefix), type, payload});
  };

  if (form < std::size(legacyVersions)) return *legacy::Encode({legacyVersions[form], payload});
  form -= std::size(legacyVersions);
  if (form < 2 * std::size(cashPrefixes)) {
    const std::string text = cashText(cashPrefixes[form / 2]);
    return form % 2 ? upper(text) : text;
  }
  form -= 2 * std::size(cashPrefixes);
  const std::string full = cashText(barePrefixes[form / 2]);
  const std::string bare = full.substr(full.find(':') + 1);
  return form % 2 ? upper(bare) : bare;
}

/// `count` addresses, the forms taken in turn.
inline std::vector<std::string> mixedAddresses(std::size_t count) {
  std::mt19937_64 gen(42);
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(mixedAddress(i % formCount, gen));
  return out;
}

}  // namespace morbex::bench
