/*
 * Converts between addresses and the output scripts that pay to them, driven in both directions by
 * one table of patterns. Building picks the pattern by type and payload size and joins head, hash
 * and tail; reading picks it by total length and then compares the fixed bytes around the hash.
 * The Electrum script hash is computed from the script built here, so it exists only for addresses
 * that have one.
 */
#include "morbex/address/script.hpp"

#include <algorithm>
#include <array>
#include <ranges>

#include "morbex/address/internal.hpp"
#include "morbex/platform/hex.hpp"
#include "morbex/platform/sha256.hpp"

namespace morbex::address {

namespace {

// The opcodes of the three standard output scripts.
constexpr std::uint8_t opDup = 0x76;
constexpr std::uint8_t opEqual = 0x87;
constexpr std::uint8_t opEqualVerify = 0x88;
constexpr std::uint8_t opHash160 = 0xa9;
constexpr std::uint8_t opHash256 = 0xaa;
constexpr std::uint8_t opCheckSig = 0xac;

// One output script: the bytes before the hash (ending with its push
// opcode, which is the hash size), the bytes after it, and the type and
// hash size it pays to.
struct Pattern {
  AddressType Type;
  std::size_t HashSize;
  std::array<std::uint8_t, 3> Head;
  std::size_t HeadSize;
  std::array<std::uint8_t, 2> Tail;
  std::size_t TailSize;
};
// The total lengths are 3+20+2 = 25, 2+20+1 = 23 and 2+32+1 = 35 bytes, so a length fits at most
// one row. The zeros only fill the fixed arrays; HeadSize and TailSize keep them out of a script.
constexpr std::array<Pattern, 3> patterns = {{
    {P2KH, 20, {opDup, opHash160, 20}, 3, {opEqualVerify, opCheckSig}, 2},
    {P2SH, 20, {opHash160, 20, 0}, 2, {opEqual, 0}, 1},
    {P2SH, 32, {opHash256, 32, 0}, 2, {opEqual, 0}, 1},
}};
static_assert(patterns[0].Head[patterns[0].HeadSize - 1] == patterns[0].HashSize);
static_assert(patterns[1].Head[patterns[1].HeadSize - 1] == patterns[1].HashSize);
static_assert(patterns[2].Head[patterns[2].HeadSize - 1] == patterns[2].HashSize);

std::span<const std::uint8_t> head(const Pattern& p) { return {p.Head.data(), p.HeadSize}; }
std::span<const std::uint8_t> tail(const Pattern& p) { return {p.Tail.data(), p.TailSize}; }

}  // namespace

// Unlike Hex, this keeps leading zero bytes and adds no "0x": {0x00, 0x0A} gives "000a", where Hex
// gives "0x0A".
std::string PayloadHex(const Address& addr) {
  std::string out;
  platform::AppendHexBytes(out, addr.Payload, platform::HexCase::Lower);
  return out;
}

Result<std::vector<std::uint8_t>> LockingBytecode(const Address& addr) {
  // Checked apart from the table so that an unknown type gets its own error; a known type with an
  // unfitting size, such as P2KH with 32 bytes, ends in NoLockingBytecode.
  if (!internal::isKnownType(addr.Version)) return Fail(ErrorCode::InvalidAddressType);
  const auto pattern = std::ranges::find_if(patterns, [&](const Pattern& p) {
    return p.Type == addr.Version && p.HashSize == addr.Payload.size();
  });
  if (pattern == patterns.end()) return Fail(ErrorCode::NoLockingBytecode);
  std::vector<std::uint8_t> out;
  out.reserve(pattern->HeadSize + pattern->HashSize + pattern->TailSize);
  out.insert(out.end(), pattern->Head.begin(), pattern->Head.begin() + pattern->HeadSize);
  out.insert(out.end(), addr.Payload.begin(), addr.Payload.end());
  out.insert(out.end(), pattern->Tail.begin(), pattern->Tail.begin() + pattern->TailSize);
  return out;
}

Result<Address> FromLockingBytecode(std::span<const std::uint8_t> bytecode,
                                    std::string_view network) {
  // A script does not say which network it belongs to, so the caller names it, and an unknown name
  // fails before the bytecode is looked at.
  if (!internal::findNetwork(network)) return Fail(ErrorCode::InvalidAddressNetwork);
  for (const Pattern& p : patterns) {
    // Besides choosing the row, the length test keeps the subspan, first and last calls below
    // within the bytecode, which they require.
    if (bytecode.size() != p.HeadSize + p.HashSize + p.TailSize) continue;
    const auto hash = bytecode.subspan(p.HeadSize, p.HashSize);
    if (std::ranges::equal(bytecode.first(p.HeadSize), head(p)) &&
        std::ranges::equal(bytecode.last(p.TailSize), tail(p))) {
      return Address{NetworkType(network), p.Type, {hash.begin(), hash.end()}};
    }
  }
  return Fail(ErrorCode::UnsupportedLockingBytecode);
}

Result<std::string> ElectrumScriptHash(const Address& addr) {
  return Then(LockingBytecode(addr), [](const std::vector<std::uint8_t>& bytecode) {
    // Electrum-protocol servers show the digest as a number, last byte first.
    std::string out;
    // Whole bytes are reversed, not digits: a digest that starts with 0x01 0xAB yields text ending
    // in "ab01".
    platform::AppendHexBytes(out, platform::Sha256(bytecode) | std::views::reverse,
                             platform::HexCase::Lower);
    return out;
  });
}

}  // namespace morbex::address
