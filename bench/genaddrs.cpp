// Writes random addresses for bench/batch, one per line, made with the
// morbex encoders: each address a random 20-byte hash in one of 22 forms,
// taken in turn: the six legacy version bytes; the six CashAddr prefixes in
// lower and in upper case; and the two main-network CashAddr texts without
// prefix, in lower and in upper case. CashAddr texts are of a random type
// (P2KH or P2SH). Every line is read back with address::NewFromString.
//
// Usage: morbex-genaddrs [COUNT]   (COUNT defaults to 20000)
// The random generator is initialised with 42, so a count gives the same
// lines on every run.
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/legacy/legacy.hpp"

namespace {

using namespace morbex;

constexpr std::uint8_t legacyVersions[] = {legacy::P2KH,        legacy::P2KHCopay,
                                           legacy::P2SH,        legacy::P2SHCopay,
                                           legacy::P2KHTestnet, legacy::P2SHTestnet};

constexpr std::string_view cashPrefixes[] = {
    cashaddress::BitcoinCash.MainNet, cashaddress::BitcoinCash.TestNet,
    cashaddress::BitcoinCash.RegTest, cashaddress::ECash.MainNet,
    cashaddress::ECash.TestNet,       cashaddress::ECash.RegTest};

// Only these two can be read without a prefix: they are the defaults that
// NewFromString tries.
constexpr std::string_view barePrefixes[] = {cashaddress::BitcoinCash.MainNet,
                                             cashaddress::ECash.MainNet};

constexpr std::size_t formCount =
    std::size(legacyVersions) + 2 * std::size(cashPrefixes) + 2 * std::size(barePrefixes);
static_assert(formCount == 22);

// The generated texts are ASCII by construction.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string cashText(std::string_view prefix, std::uint8_t type,
                     const std::vector<std::uint8_t>& payload) {
  return *cashaddress::Encode({std::string(prefix), type, payload});
}

std::string make(std::size_t form, std::mt19937_64& gen) {
  std::uniform_int_distribution<unsigned> byte(0, 255);
  std::vector<std::uint8_t> payload(20);
  for (auto& b : payload) b = static_cast<std::uint8_t>(byte(gen));
  const auto type = static_cast<std::uint8_t>(byte(gen) & 1);

  if (form < std::size(legacyVersions)) return *legacy::Encode({legacyVersions[form], payload});
  form -= std::size(legacyVersions);
  if (form < 2 * std::size(cashPrefixes)) {
    const std::string text = cashText(cashPrefixes[form / 2], type, payload);
    return form % 2 ? upper(text) : text;
  }
  form -= 2 * std::size(cashPrefixes);
  const std::string full = cashText(barePrefixes[form / 2], type, payload);
  const std::string bare = full.substr(full.find(':') + 1);
  return form % 2 ? upper(bare) : bare;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 20000;
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [COUNT]\n", argv[0]);
    return 2;
  }
  if (argc == 2) {
    const std::string_view arg = argv[1];
    const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), count);
    if (ec != std::errc() || end != arg.data() + arg.size()) {
      std::fprintf(stderr, "%s: not a count: %s\n", argv[0], argv[1]);
      return 2;
    }
  }

  std::mt19937_64 gen(42);
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string text = make(i % formCount, gen);
    if (!address::NewFromString(text)) {
      std::fprintf(stderr, "%s: generated text does not read back: %s\n", argv[0], text.c_str());
      return 1;
    }
    out.append(text).push_back('\n');
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::perror("write");
    return 1;
  }
  return 0;
}
