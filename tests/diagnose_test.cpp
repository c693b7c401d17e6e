// Diagnose: the reason and the positions of each kind of mistake, and the
// located substitutions over many valid addresses of every type and size.
#include "morbex/address/diagnose.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "morbex/address/describe.hpp"
#include "morbex/baseconv/baseconv.hpp"
#include "morbex/baseconv/internal.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::address {
namespace {

using Form = DiagnosedForm;

// One row of the table: a text with the whole result Diagnose must give for it. The rows are
// written as plain brace lists, so the order of the members is the order of the values in each
// row, and a member added in the middle would shift the values after it.
struct Mistake {
  // Appears only in the trace of a failed check; it does not affect what is compared.
  std::string Name;
  std::string Text;
  Form WantForm;
  // Empty means that the text is valid; the test also holds this against IsValid, so a row cannot
  // call a text valid that IsValid refuses.
  std::optional<ErrorCode> Reason;
  // Offsets from the start of Text, prefix and colon included, in ascending order because the
  // whole vectors are compared. A 42-symbol address after "bitcoincash:" has its last symbol at 12
  // + 42 - 1 = 53. A character of several bytes counts once, at its first byte: the no-break space
  // gives only 26. Empty where the reason has no place in the text, as for a missing character.
  std::vector<std::size_t> Positions;
  // Its meaning depends on Reason: the offending character or its code point, the suggested or
  // recognized prefix, the type number, the version byte or the payload size. It is empty for a
  // valid text and for a failed checksum.
  std::string Detail;
};

// "bitcoincash:" is 12 bytes: the data begins at offset 12.
const std::vector<Mistake> mistakes = {
    {"valid CashAddr",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",
     Form::CashAddr,
     std::nullopt,
     {},
     ""},
    {"valid without prefix",
     "qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2",
     Form::CashAddrWithoutPrefix,
     std::nullopt,
     {},
     ""},
    {"valid Base58Check",
     "1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggu",
     Form::Base58Check,
     std::nullopt,
     {},
     ""},
    {"one substitution, last symbol",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6q",
     Form::CashAddr,
     ErrorCode::ChecksumFailed,
     {53},
     ""},
    {"one substitution, type symbol",
     "bitcoincash:ppm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",
     Form::CashAddr,
     ErrorCode::ChecksumFailed,
     {12},
     ""},
    {"two substitutions",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q",
     Form::CashAddr,
     ErrorCode::ChecksumFailed,
     {50, 53},
     ""},
    {"two substitutions far apart",
     "bitcoincash:qpm3qsznhks23z7629mms6s4cwef74vcwvy22gdx7a",
     Form::CashAddr,
     ErrorCode::ChecksumFailed,
     {15, 52},
     ""},
    {"transposition",
     "bitcoincash:qpm2qsznhks23z7629mmss64cwef74vcwvy22gdx6a",
     Form::CashAddr,
     ErrorCode::ChecksumFailed,
     {33, 34},
     ""},
    {"upper case, one substitution",
     "BITCOINCASH:QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVY22GDX6Q",
     Form::CashAddr,
     ErrorCode::ChecksumFailed,
     {53},
     ""},
    {"without prefix, one substitution",
     "qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6q",
     Form::CashAddrWithoutPrefix,
     ErrorCode::ChecksumFailed,
     {41},
     ""},
    {"without prefix, eCash, two substitutions",
     "qpm2qsznhks23z7629mms6s4cwef74vcwva87rkau3",
     Form::CashAddrWithoutPrefix,
     ErrorCode::ChecksumFailed,
     {39, 41},
     ""},
    {"test network, one substitution",
     "bchtest:qpm2qsznhks23z7629mms6s4cwef74vcwvqcw003aq",
     Form::CashAddr,
     ErrorCode::ChecksumFailed,
     {49},
     ""},
    {"invalid symbol b",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6b",
     Form::CashAddr,
     ErrorCode::InvalidBase32,
     {53},
     "b"},
    {"invalid symbol 1 without prefix",
     "qpm2qsznhks23z7629mms6s4cwef74vcwv187rkuu2",
     Form::CashAddrWithoutPrefix,
     ErrorCode::InvalidBase32,
     {34},
     "1"},
    {"a second colon",
     "bitcoincash:qpm2qsznhks23z7629mms6s4:wef74vcwvy22gdx6a",
     Form::CashAddr,
     ErrorCode::InvalidBase32,
     {36},
     ":"},
    {"a space after",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a ",
     Form::CashAddr,
     ErrorCode::InvalidBase32,
     {54},
     " "},
    {"a byte that is not UTF-8",
     "bitcoincash:qpm2qsznhks23z\xff"
     "629mms6s4cwef74vcwvy22gdx6a",
     Form::CashAddr,
     ErrorCode::InvalidBase32,
     {26},
     "U+FFFD"},
    // Characters that cannot be seen are named by their code points; NUL
    // as itself would end a C caller's detail.
    {"a NUL byte in Base58",
     std::string("1BpEi6DfDAU\0tittLSdBeYJvcoaVggu", 31),
     Form::Base58Check,
     ErrorCode::InvalidBase58Character,
     {11},
     "U+0000"},
    {"a line feed after",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a\n",
     Form::CashAddr,
     ErrorCode::InvalidBase32,
     {54},
     "U+000A"},
    {"a no-break space inside",
     "bitcoincash:qpm2qsznhks23z\u00a0629mms6s4cwef74vcwvy22gdx6a",
     Form::CashAddr,
     ErrorCode::InvalidBase32,
     {26},
     "U+00A0"},
    {"a zero-width space inside Base58",
     "1BpEi6DfDAU\u200btittLSdBeYJvcoaVggu",
     Form::Base58Check,
     ErrorCode::InvalidBase58Character,
     {11},
     "U+200B"},
    {"a letter beyond ASCII is shown as itself",
     "bitcoincash:qpm2qsznhks23z\u00e9629mms6s4cwef74vcwvy22gdx6a",
     Form::CashAddr,
     ErrorCode::InvalidBase32,
     {26},
     "\u00e9"},
    {"mixed case, one upper-case letter",
     "bitcoincash:qpm2qsznhks23z7629mmS6s4cwef74vcwvy22gdx6a",
     Form::CashAddr,
     ErrorCode::MixedCase,
     {32},
     "S"},
    {"mixed case, lower-case prefix on upper-case data",
     "bitcoincash:QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVY22GDX6A",
     Form::CashAddr,
     ErrorCode::MixedCase,
     {0},
     "b"},
    {"prefix typo ecahs",
     "ecahs:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2",
     Form::CashAddr,
     ErrorCode::InvalidAddressNetwork,
     {},
     "ecash"},
    {"prefix typo bitcoincsh",
     "bitcoincsh:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",
     Form::CashAddr,
     ErrorCode::InvalidAddressNetwork,
     {},
     "bitcoincash"},
    {"another chain's prefix, checksum valid",
     "bitcoin:qpm2qsznhks23z7629mms6s4cwef74vcwvmyw0gh9n",
     Form::CashAddr,
     ErrorCode::InvalidAddressNetwork,
     {},
     "bitcoincash"},
    {"no prefix before the colon",
     ":qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",
     Form::CashAddr,
     ErrorCode::NoViablePrefix,
     {},
     ""},
    {"missing character",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6",
     Form::CashAddr,
     ErrorCode::MissingCharacter,
     {},
     ""},
    {"missing character without prefix",
     "qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu",
     Form::CashAddrWithoutPrefix,
     ErrorCode::MissingCharacter,
     {},
     ""},
    {"extra character",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6aa",
     Form::CashAddr,
     ErrorCode::ExtraCharacter,
     {},
     ""},
    {"wrong number of characters",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vc",
     Form::CashAddr,
     ErrorCode::InvalidLength,
     {},
     ""},
    {"test-network data without its prefix",
     "qpm2qsznhks23z7629mms6s4cwef74vcwvqcw003ap",
     Form::CashAddrWithoutPrefix,
     ErrorCode::MissingPrefix,
     {},
     "bchtest"},
    {"token-aware type",
     "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe",
     Form::CashAddr,
     ErrorCode::InvalidAddressType,
     {},
     "2"},
    {"type 5",
     "bitcoincash:9pm2qsznhks23z7629mms6s4cwef74vcwvamcjkfk0",
     Form::CashAddr,
     ErrorCode::InvalidAddressType,
     {},
     "5"},
    {"bad size code",
     "qqyq78nf2w",
     Form::CashAddrWithoutPrefix,
     ErrorCode::InvalidSizeInformation,
     {},
     "20 != 0"},
    {"non-zero padding",
     "bitcoincash:q0n354ecu",
     Form::CashAddr,
     ErrorCode::NonZeroPadding,
     {},
     ""},
    {"Base58 digit 0",
     "1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu",
     Form::Base58Check,
     ErrorCode::InvalidBase58Character,
     {31},
     "0"},
    {"Base58 letter O",
     "1BpEi6DfDAUFd7GtittLSdBeYJvcOaVggu",
     Form::Base58Check,
     ErrorCode::InvalidBase58Character,
     {28},
     "O"},
    {"Base58 letter I",
     "1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggI",
     Form::Base58Check,
     ErrorCode::InvalidBase58Character,
     {33},
     "I"},
    {"Base58 letter l",
     "1BpEi6DfDAUFd7GtittlSdBeYJvcoaVggu",
     Form::Base58Check,
     ErrorCode::InvalidBase58Character,
     {19},
     "l"},
    {"Base58 checksum",
     "1BpEi6DfDAUFd7GtittLSdBeYJvcoaVggv",
     Form::Base58Check,
     ErrorCode::ChecksumFailed,
     {},
     ""},
    {"Base58 too short", "1111", Form::Base58Check, ErrorCode::InsufficientDecodedData, {}, ""},
    {"unknown version byte",
     "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd",
     Form::Base58Check,
     ErrorCode::UnknownAddressType,
     {},
     "48"},
    {"empty payload", "1Wh4bh", Form::Base58Check, ErrorCode::InvalidAddressSize, {}, "0"},
    {"21-byte payload",
     "9vsdTNNVzA1ReFAnGuBY4Yqo8z31zY9Q6Uc",
     Form::Base58Check,
     ErrorCode::InvalidAddressSize,
     {},
     "21"},
    {"Bech32 of another chain",
     "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq",
     Form::Bech32,
     ErrorCode::OtherChainBech32,
     {},
     "bc"},
    {"Bech32m of another chain",
     "bc1p5d7rjq7g6rdk2yhzks9smlaqtedr4dekq08ge8ztwac72sfr9rusxg3297",
     Form::Bech32,
     ErrorCode::OtherChainBech32,
     {},
     "bc"},
    {"Bech32 of a test network, upper case",
     "TB1QRP33G0Q5C5TXSP9ARYSRX4K6ZDKFS4NCE4XJ0GDCCCEFVPYSXF3Q0SL5K7",
     Form::Bech32,
     ErrorCode::OtherChainBech32,
     {},
     "tb"},
    {"empty text", "", Form::Unknown, ErrorCode::EmptyAddress, {}, ""},
};

// Compares all four parts of the diagnosis for each row. The checks are EXPECT rather than ASSERT,
// so one wrong part does not hide the others or stop the rows that follow.
TEST(Diagnose, EachMistakeHasItsReasonAndPositions) {
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.Name);
    const Diagnosis got = Diagnose(m.Text);
    EXPECT_EQ(got.Form, m.WantForm);
    // The message looks at the optional before reading it, since dereferencing an empty one is
    // undefined and a valid text has no reason.
    EXPECT_EQ(got.Reason, m.Reason) << (got.Reason ? ErrorText(*got.Reason) : "valid");
    EXPECT_EQ(got.Positions, m.Positions);
    EXPECT_EQ(got.Detail, m.Detail);
    // The reason is absent exactly for the texts the command converts.
    EXPECT_EQ(!got.Reason.has_value(), IsValid(m.Text));
  }
}

// ---------------------------------------------------------------------------
// Properties over generated addresses.

constexpr std::array<std::string_view, 6> prefixes = {"bitcoincash", "ecash",  "bchtest",
                                                      "ectest",      "bchreg", "ecregtest"};
// Payload sizes in bytes, one for each of the eight size codes of CashAddr. The generators below
// pick from this array by index and derive the type and the case from the same index, so a change
// of order or count changes which combinations are tested.
constexpr std::array<std::size_t, 8> sizes = {20, 24, 28, 32, 40, 48, 56, 64};

// A valid text together with the range a test may damage: from DataOffset to the end, which takes
// in the payload symbols and the checksum symbols but not the prefix or its colon.
struct Generated {
  std::string Text;
  // Zero also marks a text without a prefix, and ValidTextsAreValid chooses the expected form by
  // it. With a prefix it is at least 6, for "ecash:".
  std::size_t DataOffset = 0;  // where the data begins
};

// An address of random payload with `prefixes[choice]`, or for a choice
// past them the data alone of one with a default prefix.
Generated generate(std::mt19937_64& gen, std::size_t choice, std::uint8_t type, std::size_t size,
                   bool upper) {
  std::vector<std::uint8_t> payload(size);
  // Keeps the low eight bits of each draw. The callers seed the generator with constants, so the
  // payloads are the same in every run.
  for (auto& b : payload) b = static_cast<std::uint8_t>(gen());
  const bool withoutPrefix = choice >= prefixes.size();
  // Choice 6 gives prefixes[0], "bitcoincash", and choice 7 gives prefixes[1], "ecash". These two
  // must stay first in the array: bare data made for another prefix, such as "bchtest", is
  // diagnosed as MissingPrefix and would not be a valid text.
  const std::string_view prefix =
      withoutPrefix ? prefixes[choice - prefixes.size()] : prefixes[choice];
  // The prefix is encoded even when it is cut off afterwards, because the CashAddr checksum covers
  // it; the bare data is valid only under the prefix it was made with.
  std::string text = cashaddress::Encode({std::string(prefix), type, payload}).value();
  if (withoutPrefix) text.erase(0, prefix.size() + 1);
  // Prefix and data are raised together, since a text with letters of both cases is refused as
  // MixedCase.
  if (upper) {
    for (char& c : text)
      c = static_cast<char>(platform::SimpleUpper(static_cast<unsigned char>(c)));
  }
  return {text, withoutPrefix ? 0 : prefix.size() + 1};
}

// The prefix forms: the six prefixes and the two defaults left off.
constexpr std::size_t prefixChoices = prefixes.size() + 2;

// Address `index` of a sequence that runs through every prefix form, type
// and size, a third of them in upper case.
Generated generate(std::mt19937_64& gen, std::size_t index) {
  // The size changes with every index, the type every 8 and the prefix form every 16, so all
  // combinations of the three come round in 128 steps. The case goes in runs of 7, which do not
  // line up with the eight sizes. Index 21, for example, gives size 48, type 0, "ecash" and upper
  // case, as 21 / 7 = 3.
  return generate(gen, (index / (2 * sizes.size())) % prefixChoices,
                  static_cast<std::uint8_t>((index / sizes.size()) % 2),
                  sizes[index % sizes.size()], (index / 7) % 3 == 0);
}

// Two addresses per size, one with a prefix and one without; the prefix,
// the default prefix, the type and the case rotate.
std::vector<Generated> twoPerSize(std::mt19937_64& gen) {
  // The order matters to the callers: the address with a prefix is at an even index and the one
  // without at the odd index after it, both of the same size.
  std::vector<Generated> out;
  for (std::size_t size = 0; size < sizes.size(); ++size) {
    const auto type = static_cast<std::uint8_t>(size % 2);
    // For size index 3 (32 bytes) this gives an upper-case "ectest" address of type 1, and the
    // next line gives lower-case bare "ecash" data of type 0. Over the eight sizes all six
    // prefixes occur.
    out.push_back(generate(gen, size % prefixes.size(), type, sizes[size], size % 3 == 0));
    out.push_back(generate(gen, prefixes.size() + size % 2, static_cast<std::uint8_t>(1 - type),
                           sizes[size], size % 3 == 1));
  }
  return out;
}

// `text` with the symbol at `pos` XORed with `delta` (1 to 31), in the
// case of the text.
void substitute(std::string& text, std::size_t pos, unsigned delta) {
  // Judged from the whole text, not from the symbol replaced, which may be a digit and show no
  // case. A letter put in with the wrong case would make the diagnosis MixedCase instead of a
  // failed checksum.
  const bool upper = std::ranges::any_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
  const auto c = static_cast<unsigned char>(text[pos]);
  // `pos` must hold a data symbol, for a prefix letter such as "b" or the colon has no value in
  // the alphabet. XOR with 1 to 31 turns a value from 0 to 31 into a different one in the same
  // range, so the lookup below stays inside the 32 symbols. With delta 1, "q" (0) becomes "p" (1);
  // delta 0 would leave the text valid.
  const auto value = static_cast<std::size_t>(baseconv::internal::charset_rev[c]) ^ delta;
  const auto symbol = static_cast<unsigned char>(baseconv::charset[value]);
  text[pos] = static_cast<char>(upper ? platform::SimpleUpper(symbol) : symbol);
}

std::string context(const std::string& text) { return "text " + text; }

// Every single substitution of every data symbol, every value, of two
// addresses per size.
TEST(Diagnose, EverySingleSubstitutionIsLocated) {
  std::mt19937_64 gen(18);
  for (const Generated& g : twoPerSize(gen)) {
    // The base text has to be valid first, or the position found below would say nothing about the
    // one substitution made.
    ASSERT_TRUE(IsValid(g.Text)) << g.Text;
    // Starts after the prefix, because a changed prefix is another mistake with its own reason.
    // The checksum symbols at the end are included.
    for (std::size_t pos = g.DataOffset; pos < g.Text.size(); ++pos) {
      // The 31 deltas turn the symbol into each of the other 31. For a 20-byte payload that makes
      // 42 * 31 = 1302 texts per address.
      for (unsigned delta = 1; delta < 32; ++delta) {
        // A fresh copy each time, so that exactly one symbol differs from the valid text.
        std::string text = g.Text;
        substitute(text, pos, delta);
        const Diagnosis d = Diagnose(text);
        ASSERT_EQ(d.Reason, ErrorCode::ChecksumFailed) << context(text);
        ASSERT_EQ(d.Positions, std::vector<std::size_t>{pos}) << context(text);
      }
    }
  }
}

// Every pair of data positions of one address per size, with or without a
// prefix in turn, with values drawn from a fixed sequence. (Every value
// pair too would be 961 times as many calls, an hour of test run.)
TEST(Diagnose, EveryPairOfPositionsIsLocated) {
  std::mt19937_64 gen(1818);
  // Zero is left out, so each chosen position really changes. The standard fixes the output of the
  // engine but not how the distribution maps it, so another standard library may draw other values
  // from the same seed; the failure message therefore has to carry the text itself.
  std::uniform_int_distribution<unsigned> delta(1, 31);
  const std::vector<Generated> addresses = twoPerSize(gen);
  for (std::size_t index = 0; index < addresses.size(); index += 2) {
    // Takes the address with a prefix for even size indices and the one without for odd ones:
    // index 0 gives 0, 2 gives 3, 4 gives 4, and the last, 14, gives 15, still inside the 16
    // entries.
    const Generated& g = addresses[index + index / 2 % 2];
    for (std::size_t first = g.DataOffset; first < g.Text.size(); ++first) {
      // Beginning after `first` visits each pair once and keeps the two offsets ascending, as the
      // comparison below needs. A 42-symbol text has 42 * 41 / 2 = 861 pairs.
      for (std::size_t second = first + 1; second < g.Text.size(); ++second) {
        std::string text = g.Text;
        substitute(text, first, delta(gen));
        substitute(text, second, delta(gen));
        const Diagnosis d = Diagnose(text);
        ASSERT_EQ(d.Reason, ErrorCode::ChecksumFailed) << context(text);
        ASSERT_EQ(d.Positions, (std::vector<std::size_t>{first, second})) << context(text);
      }
    }
  }
}

// Thousands of addresses, each with random 1, 2, 3 and 4 substitutions at
// distinct positions: 1 and 2 are located exactly, 3 and 4 never give a
// position (and never pass as valid).
TEST(Diagnose, ThreeOrFourSubstitutionsAreNeverLocated) {
  std::mt19937_64 gen(2018);
  std::uniform_int_distribution<unsigned> delta(1, 31);
  for (std::size_t index = 0; index < 4000; ++index) {
    const Generated g = generate(gen, index);
    std::vector<std::size_t> data(g.Text.size() - g.DataOffset);
    // Holds the offset of every data symbol, from DataOffset to the last byte of the text.
    std::iota(data.begin(), data.end(), g.DataOffset);
    for (std::size_t count = 1; count <= 4; ++count) {
      // The first `count` entries of a shuffled list are distinct positions. Drawing positions one
      // by one could repeat one, and two deltas at the same place might cancel out. The list need
      // not be put back in order between rounds.
      std::ranges::shuffle(data, gen);
      std::vector<std::size_t> chosen(data.begin(),
                                      data.begin() + static_cast<std::ptrdiff_t>(count));
      // Positions are compared as a sequence in ascending order, while the shuffle leaves them in
      // any order.
      std::ranges::sort(chosen);
      std::string text = g.Text;
      for (const std::size_t pos : chosen) substitute(text, pos, delta(gen));
      const Diagnosis d = Diagnose(text);
      // For three or four substitutions only the presence of some reason is required, not a
      // particular one.
      ASSERT_TRUE(d.Reason.has_value()) << context(text);
      if (count <= 2) {
        ASSERT_EQ(d.Positions, chosen) << context(text);
      } else {
        // Naming two positions claims that changing them gives a valid address. With four symbols
        // already wrong, that address could differ from the intended one in six places, so a guess
        // here would send the user to the wrong symbols.
        ASSERT_TRUE(d.Positions.empty()) << context(text);
      }
    }
  }
}

// Every valid text of every form says valid, with its form.
TEST(Diagnose, ValidTextsAreValid) {
  std::mt19937_64 gen(81);
  // 2 types * 8 sizes * 8 prefix forms = 128, one full round of the sequence, so each combination
  // occurs once.
  for (std::size_t index = 0; index < 2 * sizes.size() * prefixChoices; ++index) {
    const Generated g = generate(gen, index);
    const Diagnosis d = Diagnose(g.Text);
    EXPECT_FALSE(d.Reason.has_value()) << g.Text;
    EXPECT_EQ(d.Form, g.DataOffset == 0 ? Form::CashAddrWithoutPrefix : Form::CashAddr) << g.Text;
  }
  // The form is Base58Check whatever the version byte says about network or type. The table above
  // has the opposite cases: version 48 and a payload of 21 bytes are both refused.
  for (const std::uint8_t version : {0, 5, 28, 40, 111, 196}) {
    for (const std::size_t size : sizes) {
      const std::string text =
          legacy::Encode({version, std::vector<std::uint8_t>(size, 0x5A)}).value();
      const Diagnosis d = Diagnose(text);
      EXPECT_FALSE(d.Reason.has_value()) << text;
      EXPECT_EQ(d.Form, Form::Base58Check) << text;
    }
  }
}

}  // namespace
}  // namespace morbex::address
