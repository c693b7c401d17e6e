// An address as the bytes a transaction output holds: the payload at full
// width, the locking bytecode (output script) and back, and the script
// hash by which Electrum-protocol servers index outputs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/error.hpp"
#include "morbex/export.hpp"

namespace morbex::address {

/// Every payload byte as two lower-case hexadecimal digits, leading zero
/// bytes kept: a 20-byte hash gives 40 digits, an empty payload "". Unlike
/// Hex, which writes the payload as a number, this is a fixed-width hash.
/// Never fails; pure and thread-safe.
[[nodiscard]] MORBEX_API std::string PayloadHex(const Address& addr);

/// The locking bytecode that pays to `addr`:
///   P2KH with a 20-byte hash: 76 a9 14 <hash> 88 ac
///                             (OP_DUP OP_HASH160 push-20 OP_EQUALVERIFY OP_CHECKSIG)
///   P2SH with a 20-byte hash: a9 14 <hash> 87 (OP_HASH160 push-20 OP_EQUAL)
///   P2SH with a 32-byte hash: aa 20 <hash> 87 (OP_HASH256 push-32 OP_EQUAL)
/// The network plays no part. Fails with "invalid address type" for a type
/// other than P2KH and P2SH (a description's token-aware type goes through
/// ToAddress first: its bytecode is the plain one), else with
/// "no standard locking bytecode for this address" for any other payload
/// size. Pure and thread-safe.
[[nodiscard]] MORBEX_API Result<std::vector<std::uint8_t>> LockingBytecode(const Address& addr);

/// The address that `bytecode` pays to, on `network` ("bitcoincash",
/// "bchtest" or "bchreg"): the reverse of LockingBytecode, accepting
/// exactly its three patterns. Fails with "invalid address network" for
/// any other network, else with "unsupported locking bytecode". The result
/// owns a copy of the hash; `bytecode` and `network` are only read during
/// the call. Pure and thread-safe.
[[nodiscard]] MORBEX_API Result<Address> FromLockingBytecode(std::span<const std::uint8_t> bytecode,
                                                             std::string_view network);

/// The Electrum-protocol script hash of `addr`: SHA-256 of its locking
/// bytecode, the 32 bytes reversed, as 64 lower-case hexadecimal digits.
/// For 1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa it is
/// "8b01df4e368ea28f8dc0423bcf7a4923e3a12d307c875e47a0cfbf90b5c39161".
/// Fails as LockingBytecode does. Pure and thread-safe.
[[nodiscard]] MORBEX_API Result<std::string> ElectrumScriptHash(const Address& addr);

}  // namespace morbex::address
