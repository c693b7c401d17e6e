// The legacy Base58Check codec.
#include "morbex/legacy/legacy.hpp"

#include <gtest/gtest.h>

#include <array>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/legacy/internal.hpp"
#include "support/support.hpp"

namespace morbex::legacy {

// Readable failure output for records.
void PrintTo(const Address& addr, std::ostream* os) {
  *os << "{" << static_cast<int>(addr.Version) << ", " << morbex::test::ToHex(addr.Payload);
  *os << " (" << addr.Payload.size() << " bytes)}";
}

namespace {

using morbex::test::Bytes;
using namespace std::string_view_literals;

// The four messages are compared word for word with error().Message in FailsAtTheFirstFailingStep,
// so a change of wording in the codec has to be made here as well.
constexpr std::string_view checksumFailed = "checksum verification failed";
constexpr std::string_view insufficientData = "insufficient decoded data";
constexpr std::string_view emptyInput = "empty base58 input";
constexpr std::string_view badCharacter = "invalid base58 character";

// The bytes 01 02 ... 14.
Bytes OneToTwenty() { return morbex::test::Counting(20, 1); }

// Twenty bytes: 00 00, then eighteen of FF. The zeros stand at the front, where Base58 writes each
// zero byte as a "1" of its own, so a codec that lost or added one would change the payload's
// length.
Bytes TwoZerosThenFF() {
  Bytes out(20, 0xFF);
  out[0] = out[1] = 0;
  return out;
}

// One row serves both directions: Encode must turn the record into the text, and Decode the text
// into the record. The text is a view of a string literal, which lives as long as the program.
struct Pair {
  Address record;
  std::string_view text;
};

// Versions without a named constant (48) and payloads that are not twenty bytes long are accepted
// too. The row with no payload is the shortest record there is: one version byte and four checksum
// bytes, five in all. In the first row the version and the payload make 21 zero bytes, hence 21
// leading "1"s before the digits of the checksum.
const Pair pairs[] = {
    {{P2KH, Bytes(20, 0x00)}, "1111111111111111111114oLvT2"},
    {{P2KHCopay, Bytes(20, 0x00)}, "CGTta3M4t3yXu8uRgkKvaWd2d8DQvDPnpL"},
    {{P2SH, OneToTwenty()}, "31nM1WuowNDzocNxPPW9NQWJEtwWpjfcLj"},
    {{P2SHCopay, OneToTwenty()}, "H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w"},
    {{P2KHTestnet, Bytes(20, 0xFF)}, "n4rZHAPGXCu8bYchjzJhK3V7VVreascJxe"},
    {{P2SHTestnet, Bytes(20, 0xFF)}, "2NGapyPiksYHc7PU4pecnXhcyzNkq1wvz5p"},
    {{0, {}}, "1Wh4bh"},
    {{48, OneToTwenty()}, "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd"},
    // Version 0 and two zero payload bytes: exactly three leading "1".
    {{P2KH, TwoZerosThenFF()}, "1112CUupRZfa1aCgvwLsbRzNpuQJpnvta6"},
};

TEST(LegacyEncode, KnownRecords) {
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.text);
    const auto got = Encode(p.record);
    // ASSERT rather than EXPECT, since the next line dereferences the result. It ends the whole
    // test, so the pairs after a failing one are not tried. The message calls error() only when
    // the assertion fails.
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(*got, p.text);
  }
}

TEST(LegacyDecode, KnownTexts) {
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.text);
    const auto got = Decode(p.text);
    ASSERT_TRUE(got.has_value()) << got.error().Message;
    EXPECT_EQ(*got, p.record);
  }
}

// Every version byte with payloads of several lengths, the empty one and
// ones with leading zero bytes included.
TEST(LegacyDecode, GivesBackEveryEncodedRecord) {
  // Lengths on both sides of the usual twenty bytes, and well beyond. With 256 versions and ten
  // payloads the loops below try 2560 records.
  const Bytes payloads[] = {
      {},
      {0x00},
      {0xFF},
      Bytes(19, 0x5A),
      Bytes(20, 0x00),
      OneToTwenty(),
      TwoZerosThenFF(),
      Bytes(21, 0x80),
      Bytes(32, 0xFF),
      Bytes(65, 0x01),
  };
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int version = 0; version < 256; ++version) {
    for (const Bytes& payload : payloads) {
      const Address record{static_cast<std::uint8_t>(version), payload};
      // Goes through PrintTo above, so a failure names the version, the payload in hexadecimal and
      // its size.
      SCOPED_TRACE(testing::PrintToString(record));
      const auto text = Encode(record);
      ASSERT_TRUE(text.has_value()) << text.error().Message;
      const auto decoded = Decode(*text);
      ASSERT_TRUE(decoded.has_value()) << *text << ": " << decoded.error().Message;
      ASSERT_EQ(*decoded, record) << *text;
    }
  }
}

// Two checksums hashed side by side end the same texts as Encode gives,
// for payloads on the stack (up to 64 bytes) and beyond, equal versions too.
TEST(LegacyEncode, PairedChecksumsGiveTheTextsOfEncode) {
  // The version byte is hashed before the payload, so 54 bytes make a message of 55, the longest
  // that fits one SHA-256 block with its padding (55 + 1 + 8 = 64). A payload of 55 bytes already
  // needs two blocks.
  const Bytes payloads[] = {{},
                            Bytes(20, 0x00),
                            OneToTwenty(),
                            Bytes(32, 0xFF),
                            Bytes(54, 0x21),
                            Bytes(55, 0x7E),
                            Bytes(64, 0xC3),
                            Bytes(65, 0x01)};
  // Named versions in either order, one version twice, the two ends of the byte's range, and two
  // versions with a gap between them. A swap of the two results would show wherever the versions
  // differ.
  const std::array<std::array<std::uint8_t, 2>, 5> versionPairs = {
      {{P2KH, P2KHCopay}, {P2SHCopay, P2SH}, {P2KHTestnet, P2KHTestnet}, {0, 255}, {48, 1}}};
  for (const Bytes& payload : payloads) {
    for (const auto& versions : versionPairs) {
      SCOPED_TRACE(testing::Message() << payload.size() << " bytes, versions " << int{versions[0]}
                                      << " and " << int{versions[1]});
      // The sums come in the order of the versions: sums[i] belongs to versions[i], which the
      // inner loop relies on.
      const auto sums = internal::checksums(versions, payload);
      for (std::size_t i = 0; i < versions.size(); ++i) {
        // Appended after what the text held.
        std::string text = "x";
        internal::encodeTo(text, versions[i], payload, sums[i]);
        std::string want = "x";
        want += *Encode({versions[i], payload});
        EXPECT_EQ(text, want);
      }
    }
  }
}

// Reading a text and verifying it with a second checksum hashed beside its
// own gives what check gives, and the checksum that Encode writes under the
// other version byte; a text that check refuses, the same code.
TEST(LegacyDecode, VerifyingBesideAnotherVersionAgreesWithCheck) {
  const Bytes payloads[] = {
      {}, Bytes(20, 0x00), OneToTwenty(), Bytes(54, 0x21), Bytes(64, 0xC3), Bytes(65, 0x01)};
  const std::array<std::array<std::uint8_t, 2>, 4> versionPairs = {
      {{P2KH, P2KHCopay}, {P2SHCopay, P2SH}, {P2KHTestnet, P2KHTestnet}, {48, 1}}};
  for (const Bytes& payload : payloads) {
    for (const auto& versions : versionPairs) {
      SCOPED_TRACE(testing::Message() << payload.size() << " bytes, versions " << int{versions[0]}
                                      << " and " << int{versions[1]});
      // The text carries versions[0] alone; versions[1] only selects the second checksum, the one
      // verifyBeside computes along the way.
      const std::string text = *Encode({versions[0], payload});
      internal::Raw raw;
      const auto read = internal::read(raw, text);
      ASSERT_TRUE(read.has_value());
      internal::Checksum other{};
      const auto decoded = internal::verifyBeside(*read, versions[1], other);
      ASSERT_TRUE(decoded.has_value());
      // The version given back must be the text's own, not the one passed in for the second
      // checksum.
      EXPECT_EQ(decoded->Version, versions[0]);
      EXPECT_TRUE(std::ranges::equal(decoded->Payload, payload));
      EXPECT_EQ(other, internal::checksums(versions, payload)[1]);
      // A second Raw, so that this reading cannot lean on anything the first one left behind.
      internal::Raw again;
      const auto alone = internal::verify(*internal::read(again, text));
      ASSERT_TRUE(alone.has_value());
      EXPECT_TRUE(std::ranges::equal(alone->Payload, payload));
    }
  }
  // Refused texts for each kind of failure: empty input, a character outside the alphabet, four
  // bytes where five are needed, and then texts that are long enough but whose checksum does not
  // match.
  for (const std::string_view text :
       {""sv, "0"sv, "1111"sv, "11111"sv, "1111111111111111111114oLvT"sv,
        "31nm1WuowNDzocNxPPW9NQWJEtwWpjfcLj"sv, "111111111111111111111SG2M1"sv}) {
    SCOPED_TRACE(testing::Message() << "input \"" << text << "\"");
    internal::Raw raw;
    internal::Raw again;
    const auto want = internal::check(again, text);
    ASSERT_FALSE(want.has_value());
    const auto read = internal::read(raw, text);
    internal::Checksum other{};
    // Verifying needs a successful read, so the error of a failed one is taken as the result;
    // std::unexpect builds it in the type that verifyBeside returns, which both branches must
    // share. Where verifyBeside does the refusing, it must leave the other checksum all zero, as
    // the last expectation of the loop demands.
    const auto got = read
                         ? internal::verifyBeside(*read, P2KHCopay, other)
                         : std::expected<internal::Decoded, ErrorCode>(std::unexpect, read.error());
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), want.error());
    EXPECT_EQ(other, internal::Checksum{});
  }
}

// The steps run in a fixed order, characters, then length, then checksum, and the first to fail
// gives the message. So "0" is reported as a bad character although it is too short as well.
TEST(LegacyDecode, FailsAtTheFirstFailingStep) {
  struct Case {
    std::string_view input;
    std::string_view want;
  };
  // Length is counted in decoded bytes, not characters: "7YXq9G" has six characters but gives four
  // bytes. "1111" is four zero bytes and too short, while "11111" is five and gets as far as the
  // checksum. The row ending in \0 needs its sv suffix: as a plain literal it would stop at the
  // zero byte and become a valid text.
  const Case cases[] = {
      // Base58 step
      {"", emptyInput},
      {"0", badCharacter},
      {"O", badCharacter},
      {"I", badCharacter},
      {"l", badCharacter},
      {"1111111111111111111110oLvT2", badCharacter},
      {"3lnM1WuowNDzocNxPPW9NQWJEtwWpjfcLj", badCharacter},
      {" 1111111111111111111114oLvT2", badCharacter},
      {"1111111111111111111114oLvT2 ", badCharacter},
      {"1111111111111111111114oLvT2\n", badCharacter},
      {"\t1111111111111111111114oLvT2", badCharacter},
      {"1111111111111111111114oLvT2\0"sv, badCharacter},
      {"1111111111111111111114oLvT2\xC3\xA9", badCharacter},  // U+00E9
      {"\xEF\xBC\x91", badCharacter},                         // U+FF11 FULLWIDTH DIGIT ONE
      {"\x80", badCharacter},
      {"bitcoincash:qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqfnhks603", badCharacter},
      // fewer than five bytes
      {"1", insufficientData},
      {"z", insufficientData},
      {"1111", insufficientData},
      {"7YXq9G", insufficientData},  // FF FF FF FF
      // checksum
      {"11111", checksumFailed},
      {"1111111111111111111114oLvT", checksumFailed},
      {"31nm1WuowNDzocNxPPW9NQWJEtwWpjfcLj", checksumFailed},
      {"1111111111111111111114oLvT3", checksumFailed},
      {"1111111111111111111114oLvT22", checksumFailed},
      // Twenty-one zero bytes and the checksum of the first pair reversed.
      {"111111111111111111111SG2M1", checksumFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\"");
    const auto got = Decode(c.input);
    // The record is printed only if decoding succeeded against expectation, so the dereference in
    // the message is reached only when there is a value.
    ASSERT_FALSE(got.has_value()) << testing::PrintToString(*got);
    EXPECT_EQ(got.error().Message, c.want);
  }
}

}  // namespace
}  // namespace morbex::legacy
