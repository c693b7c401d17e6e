// Diagnose: the reason and the positions of each kind of mistake, and the
// located substitutions over many valid addresses of every type and size.
#include "morbex/address/diagnose.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morbex/address/describe.hpp"
#include "morbex/address/distance.hpp"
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
    // Two substitutions without a prefix are not located: valid data under
    // another prefix can lie 4 symbols from the data.
    {"without prefix, eCash, two substitutions",
     "qpm2qsznhks23z7629mms6s4cwef74vcwva87rkau3",
     Form::CashAddrWithoutPrefix,
     ErrorCode::ChecksumFailed,
     {},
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
     ErrorCode::WhiteSpace,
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
     ErrorCode::InvisibleCharacter,
     {11},
     "U+0000"},
    {"a line feed after",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a\n",
     Form::CashAddr,
     ErrorCode::WhiteSpace,
     {54},
     "U+000A"},
    {"a no-break space inside",
     "bitcoincash:qpm2qsznhks23z\u00a0629mms6s4cwef74vcwvy22gdx6a",
     Form::CashAddr,
     ErrorCode::WhiteSpace,
     {26},
     "U+00A0"},
    {"a zero-width space inside Base58",
     "1BpEi6DfDAU\u200btittLSdBeYJvcoaVggu",
     Form::Base58Check,
     ErrorCode::InvisibleCharacter,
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
     ErrorCode::PrefixOfNoNetwork,
     {},
     "bitcoin"},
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
     {52},
     ""},
    {"missing character without prefix",
     "qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu",
     Form::CashAddrWithoutPrefix,
     ErrorCode::MissingCharacter,
     {40},
     ""},
    {"extra character",
     "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6aa",
     Form::CashAddr,
     ErrorCode::ExtraCharacter,
     {53},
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

// The mistakes people make most, each with its own reason; texts built
// from a valid address where the mistake needs one.
std::vector<Mistake> commonMistakes() {
  const std::vector<std::uint8_t> hash = {0x76, 0xa0, 0x40, 0x53, 0xbd, 0xa0, 0xa8,
                                          0x8b, 0xda, 0x51, 0x77, 0xb8, 0x6a, 0x15,
                                          0xc3, 0xb2, 0x9f, 0x55, 0x98, 0x73};
  const auto encoded = [&](std::string prefix, std::uint8_t type) {
    return cashaddress::Encode({std::move(prefix), type, hash}).value();
  };
  const std::string bch = "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a";
  const std::string ecashData = "qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2";
  const std::string etoken = encoded("etoken", 0);
  std::string etokenUpper = etoken;
  for (char& c : etokenUpper)
    c = static_cast<char>(platform::SimpleUpper(static_cast<unsigned char>(c)));
  return {
      {"eCash data under the Bitcoin Cash prefix",
       "bitcoincash:" + ecashData,
       Form::CashAddr,
       ErrorCode::ValidUnderOtherPrefix,
       {},
       "ecash"},
      {"main-network data under a test prefix",
       "bchtest:" + bch.substr(12),
       Form::CashAddr,
       ErrorCode::ValidUnderOtherPrefix,
       {},
       "bitcoincash"},
      {"etoken", etoken, Form::CashAddr, ErrorCode::PrefixOfNoNetwork, {}, "etoken"},
      {"ETOKEN in upper case",
       etokenUpper,
       Form::CashAddr,
       ErrorCode::PrefixOfNoNetwork,
       {},
       "etoken"},
      {"simpleledger",
       encoded("simpleledger", 1),
       Form::CashAddr,
       ErrorCode::PrefixOfNoNetwork,
       {},
       "simpleledger"},
      {"a prefix typo before valid data names the prefix it verifies under",
       "bitcoincsh:" + ecashData,
       Form::CashAddr,
       ErrorCode::InvalidAddressNetwork,
       {},
       "ecash"},
      {"a leading space", " " + bch, Form::CashAddr, ErrorCode::WhiteSpace, {0}, " "},
      {"a leading tab without prefix",
       "\t" + ecashData,
       Form::CashAddrWithoutPrefix,
       ErrorCode::WhiteSpace,
       {0},
       "U+0009"},
      {"a trailing CR LF", bch + "\r\n", Form::CashAddr, ErrorCode::WhiteSpace, {54}, "U+000D"},
      {"a byte-order mark before the prefix",
       "\xEF\xBB\xBF" + bch,
       Form::CashAddr,
       ErrorCode::InvisibleCharacter,
       {0},
       "U+FEFF"},
      {"a zero-width space before the prefix",
       "\u200b" + bch,
       Form::CashAddr,
       ErrorCode::InvisibleCharacter,
       {0},
       "U+200B"},
      {"a space in Base58",
       "1BpEi6DfDAUFd7Gt ittLSdBeYJvcoaVggu",
       Form::Base58Check,
       ErrorCode::WhiteSpace,
       {16},
       " "},
      {"only white space", " \t", Form::Unknown, ErrorCode::WhiteSpace, {0}, " "},
      {"one upper-case letter without prefix",
       "qpm2qsznhks23z7629mms6s4cwef74vcwva87rkUu2",
       Form::CashAddrWithoutPrefix,
       ErrorCode::MixedCase,
       {39},
       "U"},
      {"one lower-case letter without prefix",
       "QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVA87RKuU2",
       Form::CashAddrWithoutPrefix,
       ErrorCode::MixedCase,
       {39},
       "u"},
      {"token-aware, one substitution",
       "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshq",
       Form::CashAddr,
       ErrorCode::ChecksumFailed,
       {53},
       ""},
      {"test-network data without prefix, one substitution",
       "qpm2qsznhks23z7629mms6s4cwef74vcwvqcw003aq",
       Form::CashAddrWithoutPrefix,
       ErrorCode::ChecksumFailed,
       {41},
       ""},
      {"Bech32 of another chain, one substitution",
       "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdp",
       Form::Bech32,
       ErrorCode::OtherChainBech32,
       {},
       "bc"},
      {"Bech32 of another chain, a letter outside the alphabet",
       "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwfbmdq",
       Form::Bech32,
       ErrorCode::OtherChainBech32,
       {},
       "bc"},
      {"a 64-byte hash with a character too many",
       encoded("bitcoincash", 0).substr(0, 12) + "q" +
           cashaddress::Encode({"bitcoincash", 0, std::vector<std::uint8_t>(64, 0x5a)})
               .value()
               .substr(12),
       Form::CashAddr,
       ErrorCode::ExtraCharacter,
       {12},
       ""},
  };
}

// The diagnosis of `m.Text` is the one the row wants, field by field.
Diagnosis expectDiagnosis(const Mistake& m) {
  SCOPED_TRACE(m.Name);
  const Diagnosis got = Diagnose(m.Text);
  EXPECT_EQ(got.Form, m.WantForm);
  EXPECT_EQ(got.Reason, m.Reason) << (got.Reason ? ErrorText(*got.Reason) : "valid");
  EXPECT_EQ(got.Positions, m.Positions);
  EXPECT_EQ(got.Detail, m.Detail);
  return got;
}

TEST(Diagnose, CommonMistakesHaveTheirOwnReasons) {
  for (const Mistake& m : commonMistakes()) {
    expectDiagnosis(m);
    EXPECT_FALSE(IsValid(m.Text)) << m.Name;
  }
}

TEST(Diagnose, EachMistakeHasItsReasonAndPositions) {
  for (const Mistake& m : mistakes) {
    const Diagnosis got = expectDiagnosis(m);
    // The reason is absent exactly for the texts the command converts.
    EXPECT_EQ(!got.Reason.has_value(), IsValid(m.Text)) << m.Name;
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

// Whether a substitution of the data of `g` is located: always with a
// prefix; without one only a single substitution, where every other known
// prefix's valid data of that length lies 5 symbols away or more.
bool locatedWithoutPrefix(const Generated& g, std::size_t count) {
  if (count > 1) return false;
  const auto mainNet = cashaddress::Decode(g.Text, "bitcoincash");
  const std::string prefix = mainNet ? mainNet->Prefix : "ecash";
  const std::size_t row = static_cast<std::size_t>(
      std::ranges::find(prefixes, std::string_view(prefix)) - prefixes.begin());
  const auto code = static_cast<std::uint8_t>(
      std::ranges::find(sizes, (g.Text.size() * 5 - 40) / 8 - 1) - sizes.begin());
  return internal::nearestOtherPrefix(row, code) >= 5;
}

std::vector<std::size_t> wantPositions(const Generated& g, std::vector<std::size_t> chosen) {
  if (g.DataOffset == 0 && !locatedWithoutPrefix(g, chosen.size())) return {};
  return chosen;
}

// Every single substitution of every data symbol, every value, of two
// addresses per size.
TEST(Diagnose, EverySingleSubstitutionIsLocated) {
  std::mt19937_64 gen(18);
  for (const Generated& g : twoPerSize(gen)) {
    ASSERT_TRUE(IsValid(g.Text)) << g.Text;
    for (std::size_t pos = g.DataOffset; pos < g.Text.size(); ++pos) {
      for (unsigned delta = 1; delta < 32; ++delta) {
        std::string text = g.Text;
        substitute(text, pos, delta);
        const Diagnosis d = Diagnose(text);
        ASSERT_EQ(d.Reason, ErrorCode::ChecksumFailed) << context(text);
        ASSERT_EQ(d.Positions, wantPositions(g, {pos})) << context(text);
      }
    }
  }
}

// Every pair of data positions of one address per size, with or without a
// prefix in turn, with values drawn from a fixed sequence. (Every value
// pair too would be 961 times as many calls, an hour of test run.)
TEST(Diagnose, EveryPairOfPositionsIsLocated) {
  std::mt19937_64 gen(1818);
  std::uniform_int_distribution<unsigned> delta(1, 31);
  const std::vector<Generated> addresses = twoPerSize(gen);
  for (std::size_t index = 0; index < addresses.size(); index += 2) {
    const Generated& g = addresses[index + index / 2 % 2];
    for (std::size_t first = g.DataOffset; first < g.Text.size(); ++first) {
      for (std::size_t second = first + 1; second < g.Text.size(); ++second) {
        std::string text = g.Text;
        substitute(text, first, delta(gen));
        substitute(text, second, delta(gen));
        const Diagnosis d = Diagnose(text);
        ASSERT_EQ(d.Reason, ErrorCode::ChecksumFailed) << context(text);
        ASSERT_EQ(d.Positions, wantPositions(g, {first, second})) << context(text);
      }
    }
  }
}

// Whether some replacement of the characters at `positions` of `text`
// gives a text that Diagnose takes for a CashAddr address of some form.
bool someRepairIsValid(std::string text, const std::vector<std::size_t>& positions) {
  const bool upper = std::ranges::any_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
  const auto put = [&](std::size_t pos, std::size_t v) {
    const auto c = static_cast<unsigned char>(baseconv::charset[v]);
    text[pos] = static_cast<char>(upper ? platform::SimpleUpper(c) : c);
  };
  for (std::size_t v = 0; v < 32; ++v) {
    put(positions[0], v);
    for (std::size_t w = 0; w < (positions.size() > 1 ? 32U : 1U); ++w) {
      if (positions.size() > 1) put(positions[1], w);
      const Diagnosis d = Diagnose(text);
      if (!d.Reason || d.Reason == ErrorCode::InvalidAddressType ||
          d.Reason == ErrorCode::MissingPrefix) {
        return true;
      }
    }
  }
  return false;
}

// Thousands of addresses, each with random 1 to 4 substitutions at
// distinct positions: 1 and 2 are located as promised, 3 never give a
// position, 4 only positions at which another valid text lies.
TEST(Diagnose, ThreeSubstitutionsAreNeverLocated) {
  std::mt19937_64 gen(2018);
  std::uniform_int_distribution<unsigned> delta(1, 31);
  for (std::size_t index = 0; index < 4000; ++index) {
    const Generated g = generate(gen, index);
    std::vector<std::size_t> data(g.Text.size() - g.DataOffset);
    std::iota(data.begin(), data.end(), g.DataOffset);
    for (std::size_t count = 1; count <= 4; ++count) {
      std::ranges::shuffle(data, gen);
      std::vector<std::size_t> chosen(data.begin(),
                                      data.begin() + static_cast<std::ptrdiff_t>(count));
      std::ranges::sort(chosen);
      std::string text = g.Text;
      for (const std::size_t pos : chosen) substitute(text, pos, delta(gen));
      const Diagnosis d = Diagnose(text);
      ASSERT_TRUE(d.Reason.has_value()) << context(text);
      if (count <= 2) {
        ASSERT_EQ(d.Positions, wantPositions(g, chosen)) << context(text);
      } else if (count == 3) {
        ASSERT_TRUE(d.Positions.empty()) << context(text);
      } else if (!d.Positions.empty()) {
        ASSERT_TRUE(someRepairIsValid(text, d.Positions)) << context(text);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The patterns the distances were found with.

// `text` with the value of each (distance from the end, value) of
// `pattern` XORed into its symbol.
std::string applied(std::string text, std::span<const std::pair<std::size_t, unsigned>> pattern) {
  for (const auto& [distance, value] : pattern) substitute(text, text.size() - 1 - distance, value);
  return text;
}

// The subsets of `count` of the indices below `size`, as bit masks.
std::vector<unsigned> subsets(std::size_t size, std::size_t count) {
  std::vector<unsigned> out;
  for (unsigned mask = 0; mask < (1U << size); ++mask) {
    if (static_cast<std::size_t>(std::popcount(mask)) == count) out.push_back(mask);
  }
  return out;
}

// The least weight of a pattern that leaves the checksum unchanged is 6:
// two valid texts under one prefix 6 symbols apart. Between them, a text 3
// from each is never located; one 4 from the first (2 from the second) is
// located to the second, and one 5 from it too: what the positions
// promise, and no more.
TEST(Diagnose, SixApartUnderOnePrefix) {
  const std::vector<std::pair<std::size_t, unsigned>> pattern = {{0, 1},  {14, 5}, {15, 27},
                                                                 {20, 1}, {23, 1}, {33, 14}};
  for (const std::string_view first : {"bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",
                                       "qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",
                                       "ECASH:QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVA87RKUU2",
                                       "ectest:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzs54n7fcng"}) {
    SCOPED_TRACE(first);
    const std::string second = applied(std::string(first), pattern);
    ASSERT_TRUE(cashaddress::Decode(second, "bitcoincash").has_value()) << second;
    if (first.starts_with("bitcoincash:")) {
      EXPECT_EQ(second, "bitcoincash:qpm2qszneks23z76296msms4cwzv74vcwvy22gdx6u");
    }
    const bool withPrefix = first.find(':') != std::string_view::npos;
    for (std::size_t count = 3; count <= 5; ++count) {
      for (const unsigned mask : subsets(pattern.size(), count)) {
        std::vector<std::pair<std::size_t, unsigned>> part;
        std::vector<std::size_t> rest;  // the positions that tell the two apart
        for (std::size_t i = 0; i < pattern.size(); ++i) {
          if ((mask >> i & 1) != 0) {
            part.push_back(pattern[i]);
          } else {
            rest.push_back(first.size() - 1 - pattern[i].first);
          }
        }
        std::ranges::sort(rest);
        const std::string text = applied(std::string(first), part);
        SCOPED_TRACE(text);
        const Diagnosis d = Diagnose(text);
        EXPECT_EQ(d.Reason, ErrorCode::ChecksumFailed);
        // Without a prefix two substitutions are never located, and one
        // only where the other prefixes lie far enough (bitcoincash with
        // 42 symbols: all 5 away).
        const bool located = count == 4   ? withPrefix
                             : count == 5 ? withPrefix || internal::nearestOtherPrefix(0, 0) >= 5
                                          : false;
        EXPECT_EQ(d.Positions, located ? rest : std::vector<std::size_t>{});
      }
    }
  }
}

// Valid data under two different prefixes 4 symbols apart (two of the
// pairs and lengths the search finds): without a prefix, one substitution
// from the first, or three, is not located, since it is within one of the
// second or within three of the first.
TEST(Diagnose, NearPrefixPairsAreNotLocatedWithoutAPrefix) {
  struct Near {
    std::string_view From, To;
    std::size_t Size;
    std::vector<std::pair<std::size_t, unsigned>> Pattern;
  };
  const std::vector<Near> pairs = {
      {"ectest", "bchreg", 20, {{21, 7}, {25, 24}, {29, 1}, {38, 28}}},
      {"bitcoincash", "ecash", 28, {{0, 6}, {5, 31}, {21, 5}, {36, 21}}},
  };
  for (const Near& near : pairs) {
    SCOPED_TRACE(std::string(near.From) + " " + std::string(near.To));
    const std::string from =
        cashaddress::Encode({std::string(near.From), 0, std::vector<std::uint8_t>(near.Size, 0x42)})
            .value();
    const std::string data = from.substr(near.From.size() + 1);
    const std::string to = applied(data, near.Pattern);
    ASSERT_TRUE(cashaddress::Decode(to, std::string(near.To)).has_value());
    // Under the other prefix as written: valid there, and said so.
    const Diagnosis other = Diagnose(std::string(near.To) + ":" + data);
    EXPECT_EQ(other.Reason, ErrorCode::ValidUnderOtherPrefix);
    EXPECT_EQ(other.Detail, near.From);
    for (std::size_t count = 1; count <= 3; ++count) {
      for (const unsigned mask : subsets(near.Pattern.size(), count)) {
        std::vector<std::pair<std::size_t, unsigned>> part;
        for (std::size_t i = 0; i < near.Pattern.size(); ++i) {
          if ((mask >> i & 1) != 0) part.push_back(near.Pattern[i]);
        }
        const std::string text = applied(data, part);
        SCOPED_TRACE(text);
        const Diagnosis d = Diagnose(text);
        EXPECT_EQ(d.Reason, ErrorCode::ChecksumFailed);
        EXPECT_TRUE(d.Positions.empty());
        // With its own prefix, one or two substitutions are located
        // exactly; three never.
        std::string prefixed = std::string(near.From) + ":" + text;
        const Diagnosis own = Diagnose(prefixed);
        if (count <= 2) {
          std::vector<std::size_t> want;
          for (const auto& [distance, value] : part) want.push_back(prefixed.size() - 1 - distance);
          std::ranges::sort(want);
          EXPECT_EQ(own.Positions, want);
        } else {
          EXPECT_TRUE(own.Positions.empty());
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// A character too few or too many, at every size, with and without a
// prefix: located where one insertion or deletion gives address data.

// The first data offset of the run of equal characters that holds `pos`.
std::size_t runStart(const std::string& text, std::size_t offset, std::size_t pos) {
  while (pos > offset && text[pos - 1] == text[pos]) --pos;
  return pos;
}

TEST(Diagnose, MissingAndExtraCharactersAreLocated) {
  std::mt19937_64 gen(26);
  std::uniform_int_distribution<unsigned> symbol(0, 31);
  for (const Generated& g : twoPerSize(gen)) {
    for (std::size_t pos = g.DataOffset; pos < g.Text.size(); pos += 3) {
      std::string shorter = g.Text;
      shorter.erase(pos, 1);
      SCOPED_TRACE(shorter);
      const Diagnosis missing = Diagnose(shorter);
      EXPECT_EQ(missing.Reason, ErrorCode::MissingCharacter);
      // The gap before the run of the deleted character's equals.
      const std::size_t gap = runStart(g.Text, g.DataOffset, pos);
      std::vector<std::size_t> around;
      if (gap > g.DataOffset) around.push_back(gap - 1);
      if (gap < shorter.size()) around.push_back(gap);
      EXPECT_EQ(missing.Positions, around);

      std::string longer = g.Text;
      const bool upper = std::ranges::any_of(longer, [](char c) { return c >= 'A' && c <= 'Z'; });
      const auto c = static_cast<unsigned char>(baseconv::charset[symbol(gen)]);
      longer.insert(pos, 1, static_cast<char>(upper ? platform::SimpleUpper(c) : c));
      SCOPED_TRACE(longer);
      const Diagnosis extra = Diagnose(longer);
      EXPECT_EQ(extra.Reason, ErrorCode::ExtraCharacter);
      EXPECT_EQ(extra.Positions, std::vector<std::size_t>{runStart(longer, g.DataOffset, pos)});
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
