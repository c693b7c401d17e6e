// The payload at full width, the locking bytecode both ways and the
// Electrum-protocol script hash.
#include "morbex/address/script.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/address/describe.hpp"
#include "support/support.hpp"

namespace morbex::address {
namespace {

using morbex::test::Bytes;
using morbex::test::FromHex;

// One address of each kind with its locking bytecode and script hash.
// - 1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa: the script hash is the worked
//   example of the Electrum protocol documentation ("Script Hashes").
// - 3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy: the P2SH example address of the
//   Bitcoin wiki; a 32-byte P2SH from the CashTokens CashAddr vectors.
// The bytecodes and the other two hashes were computed apart from morbex
// (Python's hashlib over the bytecode).
struct ScriptCase {
  std::string Text;
  // Locking bytecode holds opcodes and a hash but no network, so FromLockingBytecode must be told
  // which network the address is for.
  std::string Network;
  // In hexadecimal. P2KH is 76 a9 14, the 20-byte hash, then 88 ac, 25 bytes in all. P2SH is a9
  // 14, 20 bytes, 87 (23 bytes), or aa 20, 32 bytes, 87 (35 bytes).
  std::string Bytecode;
  // SHA-256 of the bytecode with the digest's bytes in reverse order, which is how the Electrum
  // protocol writes it.
  std::string ScriptHash;
};
const std::vector<ScriptCase> scriptCases = {
    {"1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa", "bitcoincash",
     "76a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1888ac",
     "8b01df4e368ea28f8dc0423bcf7a4923e3a12d307c875e47a0cfbf90b5c39161"},
    {"3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy", "bitcoincash",
     "a914b472a266d0bd89c13706a4132ccfb16f7c3b9fcb87",
     "abe51e78fc13a23889f49922cb5917b9c5f2a8f66122aea0d728524f1493d133"},
    {"bchtest:pvch8mmxy0rtfrlarg7ucrxxfzds5pamg73h7370aa87d80gyhqxq7fqng6m6", "bchtest",
     "aa203173ef6623c6b48ffd1a3dcc0cc6489b0a07bb47a37f47cfef4fe69de825c06087",
     "bb857fcc4bc8650a8b2e715fab5f510ba5b97609c9629bc3de5fa897906e04c1"},
};

// Each row goes from text to address to bytecode and back to an address, so a mistake made alike
// in both directions is still caught by the fixed hexadecimal in the middle.
TEST(LockingBytecode, PublishedExamplesBothWays) {
  for (const ScriptCase& c : scriptCases) {
    SCOPED_TRACE(c.Text);
    const auto addr = NewFromString(c.Text);
    // Must stop the test here: the lines below dereference addr, which is undefined when it holds
    // an error.
    ASSERT_TRUE(addr.has_value()) << addr.error().Message;
    const auto bytecode = LockingBytecode(*addr);
    ASSERT_TRUE(bytecode.has_value()) << bytecode.error().Message;
    EXPECT_EQ(*bytecode, FromHex(c.Bytecode));
    EXPECT_EQ(FromLockingBytecode(*bytecode, c.Network), *addr);
    EXPECT_EQ(ElectrumScriptHash(*addr), c.ScriptHash);
  }
}

// A token-aware text pays to the same bytecode as its plain twin.
TEST(LockingBytecode, TokenAwareTextHasThePlainBytecode) {
  // The two texts carry the same hash and differ in the type character, q for type 0 and z for
  // type 2, and so in the checksum.
  const auto plain = Describe("bitcoincash:qr6m7j9njldwwzlg9v7v53unlr4jkmx6eylep8ekg2");
  const auto token = Describe("bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe");
  ASSERT_TRUE(plain.has_value() && token.has_value());
  // ToAddress has to turn the token-aware type into plain P2KH first; LockingBytecode refuses
  // TokenP2KH itself, as the Errors test below shows.
  EXPECT_EQ(LockingBytecode(ToAddress(*token)),
            FromHex("76a914f5bf48b397dae70be82b3cca4793f8eb2b6cdac988ac"));
  // Two equal errors would also compare equal, so this line proves something only after the fixed
  // answer above.
  EXPECT_EQ(LockingBytecode(ToAddress(*token)), LockingBytecode(ToAddress(*plain)));
}

// Three networks times three address shapes, nine round trips, with addresses built from parts so
// that no text decoder is involved.
TEST(LockingBytecode, EveryKindAndNetworkRoundTrips) {
  // Starts with a zero byte, so a conversion that dropped leading zeros would not round-trip.
  const Bytes hash20 = FromHex("00112233445566778899aabbccddeeff00112233");
  const Bytes hash32(32, 0x5A);
  for (const std::string_view network : {MainNet, TestNet, RegTest}) {
    for (const Address& addr :
         {Address{std::string(network), P2KH, hash20}, Address{std::string(network), P2SH, hash20},
          Address{std::string(network), P2SH, hash32}}) {
      SCOPED_TRACE(addr.Network + " type " + std::to_string(addr.Version) + " size " +
                   std::to_string(addr.Payload.size()));
      const auto bytecode = LockingBytecode(addr);
      ASSERT_TRUE(bytecode.has_value()) << bytecode.error().Message;
      EXPECT_EQ(FromLockingBytecode(*bytecode, network), addr);
    }
  }
}

// The two type rows have a valid 20-byte hash, so only the type can be at fault. The size rows
// show that the allowed size depends on the type: 32 bytes suit P2SH but not P2KH.
TEST(LockingBytecode, Errors) {
  const Bytes hash20(20, 1);
  const struct {
    std::string Name;
    Address Addr;
    std::string Message;
  } cases[] = {
      {"token-aware type", {"bitcoincash", TokenP2KH, hash20}, "invalid address type"},
      {"type 7", {"bitcoincash", 7, hash20}, "invalid address type"},
      {"P2KH, 32 bytes",
       {"bitcoincash", P2KH, Bytes(32, 1)},
       "no standard locking bytecode for this address"},
      {"P2SH, 24 bytes",
       {"bchtest", P2SH, Bytes(24, 1)},
       "no standard locking bytecode for this address"},
      {"P2KH, empty", {"bitcoincash", P2KH, {}}, "no standard locking bytecode for this address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto bytecode = LockingBytecode(c.Addr);
    ASSERT_FALSE(bytecode.has_value());
    EXPECT_EQ(bytecode.error().Message, c.Message);
    // The script hash is taken over the bytecode, so it must fail with the same message when there
    // is no bytecode.
    const auto hash = ElectrumScriptHash(c.Addr);
    ASSERT_FALSE(hash.has_value());
    EXPECT_EQ(hash.error().Message, c.Message);
  }
}

// The two network rows carry well-formed bytecode, so the network alone is refused. The other rows
// use a valid network and depart from a template in length, opcode or push size.
TEST(FromLockingBytecode, Errors) {
  // Hexadecimal digits, two to a byte: 40 digits make the 20-byte hash and 64 the 32-byte one.
  const std::string hash20(40, '1');
  const std::string hash32(64, '2');
  const struct {
    std::string Name;
    std::string Bytecode;
    std::string Network;
    std::string Message;
  } cases[] = {
      {"eCash prefix as network", "76a914" + hash20 + "88ac", "ecash", "invalid address network"},
      {"empty network", "a914" + hash20 + "87", "", "invalid address network"},
      {"empty", "", "bitcoincash", "unsupported locking bytecode"},
      {"P2KH, one byte short", "76a914" + hash20 + "88", "bitcoincash",
       "unsupported locking bytecode"},
      {"P2KH, one byte more", "76a914" + hash20 + "88ac00", "bitcoincash",
       "unsupported locking bytecode"},
      {"P2KH, OP_CHECKSIGVERIFY", "76a914" + hash20 + "88ad", "bitcoincash",
       "unsupported locking bytecode"},
      {"P2SH, OP_EQUALVERIFY", "a914" + hash20 + "88", "bchtest", "unsupported locking bytecode"},
      {"P2SH, push of 21", "a915" + hash20 + "0087", "bchtest", "unsupported locking bytecode"},
      {"OP_HASH160 with 32 bytes", "a920" + hash32 + "87", "bchreg",
       "unsupported locking bytecode"},
      {"OP_HASH256 with 20 bytes", "aa14" + hash20 + "87", "bchreg",
       "unsupported locking bytecode"},
      {"pay to public key", "21" + std::string(66, '3') + "ac", "bitcoincash",
       "unsupported locking bytecode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes bytecode = FromHex(c.Bytecode);
    const auto got = FromLockingBytecode(bytecode, c.Network);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Message, c.Message);
  }
}

// PayloadHex keeps leading zero bytes and Hex drops them: 00 12 34 gives "001234" against
// "0x1234". An empty payload and two zero bytes are both "0x00" in Hex, but "" and "0000" here.
TEST(PayloadHex, EveryByteLowerCase) {
  const struct {
    Bytes Payload;
    std::string Want;
    std::string Hex;  // the existing number form, for contrast
  } cases[] = {
      {{0x00, 0x12, 0x34}, "001234", "0x1234"},
      {{0xAB, 0xCD}, "abcd", "0xABCD"},
      {{0x00, 0x00}, "0000", "0x00"},
      {{}, "", "0x00"},
      {FromHex("0000000000000000000000000000123456789000"),
       "0000000000000000000000000000123456789000", "0x123456789000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Want);
    // Built directly from parts, because most of these payloads have no valid address size and
    // both functions must still print them.
    const Address addr{"bitcoincash", P2KH, c.Payload};
    EXPECT_EQ(PayloadHex(addr), c.Want);
    EXPECT_EQ(Hex(addr), c.Hex);
  }
}

}  // namespace
}  // namespace morbex::address
