// Known answers for <morbex/stable.hpp>, one table per call, in C++17 so
// that two programs read them: stable_test (C++17, the shared library,
// through the C++17 header) and stable_agrees_test (C++23, the static
// library, through the C++23 interface). Both pass only if the two
// interfaces give the same answers on the same inputs.
//
// Codes and enumerations are the C numbers of <morbex/morbex.h>. Rows whose
// failure only the C interface can give (a prefix it refuses, a number
// outside an enumeration) are marked COnly: the C++23 interface takes no
// such argument.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/morbex.h"

namespace morbex::cases {

// Pins down inputs and expected results for converting, describing, encoding, decoding and
// diagnosing addresses, as compile-time tables for a test to loop over. A row holds a call's
// arguments beside what it must give. Except in the diagnosis table, a Code field decides how the
// rest is read: with MORBEX_OK the text fields hold results, otherwise one of them holds the error
// message. Several named constants recur across tables, so changing one changes rows in more than
// one table. Text fields are const char pointers, so a reader has to compare their contents, not
// the pointers.
inline constexpr const char* ecash = "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se";
// Same type and payload as ecash under another prefix. The two texts differ after the colon only
// in their last eight characters, the checksum, because a CashAddr checksum also covers the
// prefix.
inline constexpr const char* bitcoinCash = "bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw";
// The first character after the colon carries the type: z has the value 2 in the CashAddr
// alphabet, where q is 0 and p is 1. The payload is hash20.
inline constexpr const char* token = "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe";
inline constexpr const char* genesis = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";
// The payload of ecash and bitcoinCash: the bytes 1 to 20, all different, so that a swapped,
// dropped or reversed byte shows up in the result.
inline constexpr const char* counting = "0102030405060708090a0b0c0d0e0f1011121314";
/// A legacy text of a 100-byte payload (bytes 1 to 100): its digits need
/// more than MORBEX_PAYLOAD_HEX_SIZE bytes.
inline constexpr const char* longLegacy =
    "1FsEYVPXEXfQJi1NgrqW3m6stiQHXhz41mnXJP8pMxeiXmR3EYgMveHpHiMzAG1bePnmvNK4NXp6SfpZZcFvtp5Eck"
    "U8V7VhssVoRH1jZF2zNhtUADz3wJDgnPEN8YRbe5gWEpgq5H5a3T";
inline constexpr const char* hash20 = "f5bf48b397dae70be82b3cca4793f8eb2b6cdac9";
// Starts with a zero byte, and at 32 bytes needs another size code in the CashAddr version byte
// than a 20-byte hash does.
inline constexpr const char* hash32 =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

/// The bytes of lower-case hexadecimal digits.
inline std::vector<unsigned char> FromHex(std::string_view hex) {
  // Both subtractions promote to int, so the two returns agree on one type and the caller can
  // multiply by 16 without overflow. Upper-case digits throw as well, which keeps the tables to
  // one spelling.
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::invalid_argument("not a lower-case hexadecimal digit");
  };
  std::vector<unsigned char> out;
  // Takes two digits at a time. Writing the bound as i + 1 < size avoids size - 1, which would
  // wrap around for an empty string; an empty string gives an empty vector, the payload of 1Wh4bh.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    // The first digit is the high half: "f5" gives 15 * 16 + 5 = 245.
    out.push_back(static_cast<unsigned char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  }
  return out;
}

/// Bytes as lower-case hexadecimal digits.
inline std::string ToHex(const std::vector<unsigned char>& bytes) {
  // Indexed by a value from 0 to 15. Lower case matches the payload and bytecode columns, so
  // results can be compared as strings.
  constexpr std::string_view digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    // The high half goes first, as FromHex reads it: 0xf5 >> 4 is 15, giving f, and 0xf5 & 15 is
    // 5. The element type must stay unsigned, since a negative char would shift to a negative
    // index.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

/// The network names of the C++23 records, by their C numbers.
inline constexpr std::array<const char*, 3> networkNames = {"bitcoincash", "bchtest", "bchreg"};

// One text with every form the report gives for it. On success Message is empty; on failure the
// five forms are empty and Message is set.
struct ReportCase {
  const char* Text;
  int Code;
  const char* ECashAddr;
  const char* BitcoinCashAddr;
  const char* Legacy;
  // Equal to Legacy for the test network row, where both columns hold the same 2N text; the two
  // differ in the main network rows.
  const char* Copay;
  // Upper-case digits after 0x, unlike the lower-case payload columns of the other tables.
  const char* Hash;
  const char* Message;
};
// The array's length and element type are deduced from the rows, so each row has to name its type;
// a bare braced list would not compile. The failing rows stop at different stages: hello does not
// decode at all, while 1Wh4bh and token are readable texts, as describeCases shows, that the
// report refuses for their size and type.
inline constexpr std::array reportCases = {
    ReportCase{ecash, MORBEX_OK, ecash, bitcoinCash, "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu",
               "CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU", "0x0102030405060708090A0B0C0D0E0F1011121314",
               ""},
    ReportCase{"H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w", MORBEX_OK,
               "ecash:pqqsyqcyq5rqwzqfpg9scrgwpugpzysnzs9ms3fkty",
               "bitcoincash:pqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsuky6jvdn",
               "31nM1WuowNDzocNxPPW9NQWJEtwWpjfcLj", "H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w",
               "0x0102030405060708090A0B0C0D0E0F1011121314", ""},
    ReportCase{"ECTEST:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EYH6KRZZK3", MORBEX_OK,
               "ectest:pr6m7j9njldwwzlg9v7v53unlr4jkmx6eyh6krzzk3",
               "bchtest:pr6m7j9njldwwzlg9v7v53unlr4jkmx6eyvwc0uz5t",
               "2NFecgvisbwjgiLnwnbdwfNMj8fhrm9Fbqe", "2NFecgvisbwjgiLnwnbdwfNMj8fhrm9Fbqe",
               "0xF5BF48B397DAE70BE82B3CCA4793F8EB2B6CDAC9", ""},
    ReportCase{"hello", MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS, "", "", "", "", "",
               "unable to decode address"},
    ReportCase{"", MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS, "", "", "", "", "",
               "unable to decode address"},
    ReportCase{"LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", MORBEX_ERROR_UNKNOWN_ADDRESS_TYPE, "", "", "",
               "", "", "unknown address type: 48"},
    ReportCase{"1Wh4bh", MORBEX_ERROR_INVALID_ADDRESS_SIZE, "", "", "", "", "",
               "invalid address size"},
    ReportCase{token, MORBEX_ERROR_INVALID_ADDRESS_TYPE, "", "", "", "", "",
               "invalid address type"},
};

struct ConvertCase {
  const char* Text;
  // The target form, which also decides whether the result is a token address; the type of the
  // input does not.
  int Form;
  int Code;
  const char* Want;  // or the message
};
// The token rows make a round trip: token to legacy gives 1PQP..., and that text converted to the
// Bitcoin Cash token form gives token again. The same token text is refused in reportCases, so the
// two calls differ in what they accept.
inline constexpr std::array convertCases = {
    ConvertCase{ecash, MORBEX_FORM_BITCOINCASH, MORBEX_OK, bitcoinCash},
    ConvertCase{ecash, MORBEX_FORM_COPAY, MORBEX_OK, "CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU"},
    ConvertCase{token, MORBEX_FORM_LEGACY, MORBEX_OK, "1PQPheJQSauxRPTxzNMUco1XmoCyPoEJCp"},
    ConvertCase{token, MORBEX_FORM_ECASH_TOKENS, MORBEX_OK,
                "ecash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eyp7xjv23w"},
    ConvertCase{"1PQPheJQSauxRPTxzNMUco1XmoCyPoEJCp", MORBEX_FORM_BITCOINCASH_TOKENS, MORBEX_OK,
                token},
    ConvertCase{"LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", MORBEX_FORM_ECASH,
                MORBEX_ERROR_UNKNOWN_ADDRESS_TYPE, "unknown address type: 48"},
    ConvertCase{"1Wh4bh", MORBEX_FORM_HASH, MORBEX_ERROR_INVALID_ADDRESS_SIZE,
                "invalid address size"},
};

struct DescribeCase {
  const char* Text;
  int Code;
  int Form;
  // Spelled as in the text, so ECTEST stays in upper case, while decodeCases expects its prefixes
  // in lower case. Check for nullptr before building a string from it.
  const char* Prefix;  // nullptr: none
  // Can be known without a written prefix: the row starting with qqqsyq has a null Prefix and
  // still expects eCash. Base58 texts, legacy or Copay, expect none.
  int Currency;        // MORBEX_CURRENCY_NONE: none
  bool UpperCase;
  int Network;
  int Type;
  // An empty string on a successful row is a real result, an address with a payload of no bytes,
  // as for 1Wh4bh.
  const char* Payload;  // or the message
};
// Failing rows fill the fields between Code and Payload with zero, false or nullptr. Those values
// are placeholders for a record that was not produced; only Code and the message carry an
// expectation.
inline constexpr std::array describeCases = {
    DescribeCase{token, MORBEX_OK, MORBEX_TEXT_CASHADDR, "bitcoincash", MORBEX_CURRENCY_BITCOINCASH,
                 false, MORBEX_NETWORK_MAIN, MORBEX_TYPE_TOKEN_P2KH, hash20},
    DescribeCase{"ECTEST:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EYH6KRZZK3", MORBEX_OK,
                 MORBEX_TEXT_CASHADDR, "ECTEST", MORBEX_CURRENCY_ECASH, true, MORBEX_NETWORK_TEST,
                 MORBEX_TYPE_P2SH, hash20},
    DescribeCase{"qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", MORBEX_OK, MORBEX_TEXT_CASHADDR,
                 nullptr, MORBEX_CURRENCY_ECASH, false, MORBEX_NETWORK_MAIN, MORBEX_TYPE_P2KH,
                 counting},
    DescribeCase{"bchreg:qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqha9s37tt", MORBEX_OK,
                 MORBEX_TEXT_CASHADDR, "bchreg", MORBEX_CURRENCY_BITCOINCASH, false,
                 MORBEX_NETWORK_REGTEST, MORBEX_TYPE_P2KH,
                 "0000000000000000000000000000000000000000"},
    DescribeCase{"H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w", MORBEX_OK, MORBEX_TEXT_COPAY, nullptr,
                 MORBEX_CURRENCY_NONE, false, MORBEX_NETWORK_MAIN, MORBEX_TYPE_P2SH, counting},
    DescribeCase{"1Wh4bh", MORBEX_OK, MORBEX_TEXT_LEGACY, nullptr, MORBEX_CURRENCY_NONE, false,
                 MORBEX_NETWORK_MAIN, MORBEX_TYPE_P2KH, ""},
    DescribeCase{"hello", MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS, 0, nullptr, 0, false, 0, 0,
                 "unable to decode address"},
    DescribeCase{"LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", MORBEX_ERROR_UNKNOWN_ADDRESS_TYPE, 0,
                 nullptr, 0, false, 0, 0, "unknown address type: 48"},
};

/// LockingBytecode, ElectrumScriptHash and PayloadHex of one text.
struct ScriptCase {
  const char* Text;
  int Code;              // of LockingBytecode and ElectrumScriptHash
  const char* Bytecode;  // or their message
  // Set only in the genesis row; nullptr elsewhere, even where Code is MORBEX_OK, so it means that
  // the row names no hash, not that the call fails. An Electrum script hash is the SHA-256 of the
  // bytecode with its bytes in reverse order.
  const char* ScriptHash;
  // Kept apart from Code because a payload can be read where no standard script exists: 1Wh4bh
  // fails with MORBEX_ERROR_NO_LOCKING_BYTECODE but has a valid, empty PayloadHex.
  int PayloadCode;
  const char* PayloadHex;  // or its message
};
// P2KH scripts are 76a914, the 20-byte hash, then 88ac; P2SH scripts are a914, the hash, then 87,
// where 14 is the push of 20 bytes. The token row expects the plain P2KH script, so the token
// marking does not reach the bytecode.
inline constexpr std::array scriptCases = {
    ScriptCase{genesis, MORBEX_OK, "76a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1888ac",
               "8b01df4e368ea28f8dc0423bcf7a4923e3a12d307c875e47a0cfbf90b5c39161", MORBEX_OK,
               "62e907b15cbf27d5425399ebf6f0fb50ebb88f18"},
    ScriptCase{token, MORBEX_OK, "76a914f5bf48b397dae70be82b3cca4793f8eb2b6cdac988ac", nullptr,
               MORBEX_OK, hash20},
    ScriptCase{"ECTEST:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EYH6KRZZK3", MORBEX_OK,
               "a914f5bf48b397dae70be82b3cca4793f8eb2b6cdac987", nullptr, MORBEX_OK, hash20},
    ScriptCase{"1Wh4bh", MORBEX_ERROR_NO_LOCKING_BYTECODE,
               "no standard locking bytecode for this address", nullptr, MORBEX_OK, ""},
    // 70 bytes: more digits than MORBEX_TEXT_SIZE holds.
    ScriptCase{
        "15ue5VXarUMsKFAaLcVTSsCL3oYgU8hg5gTMLFB1L9DXdGE9pR9bertP1nCJSLAyea8YQmEi87pwcvPzwEy3i"
        "w7io5jBDp87Pky6CF",
        MORBEX_ERROR_NO_LOCKING_BYTECODE, "no standard locking bytecode for this address", nullptr,
        MORBEX_OK,
        "1111111111111111111111111111111111111111111111111111111111111111111111111111111111"
        "1111111111111111111111111111111111111111111111111111111111"},
    ScriptCase{"hello", MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS, "unable to decode address", nullptr,
               MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS, "unable to decode address"},
    ScriptCase{longLegacy, MORBEX_ERROR_NO_LOCKING_BYTECODE,
               "no standard locking bytecode for this address", nullptr, MORBEX_OK,
               "0102030405060708090a0b0c0d0e0f10111213141516171819"
               "1a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132"
               "333435363738393a3b3c3d3e3f404142434445464748494a4b"
               "4c4d4e4f505152535455565758595a5b5c5d5e5f6061626364"},
};

struct FromBytecodeCase {
  const char* Bytecode;
  // A script does not say which network it is for, so the caller supplies it: the same P2SH script
  // would get another prefix than ectest on the main network.
  int Network;
  int Form;
  int Code;
  const char* Want;  // or the message
};
// The hash form drops a leading zero byte: the payload 00112233... is expected as 0x112233...,
// whereas 0102... keeps its 01 in reportCases. The first failing row is the genesis script without
// its last byte, ac, and the second is an empty script.
inline constexpr std::array fromBytecodeCases = {
    FromBytecodeCase{"76a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1888ac", MORBEX_NETWORK_MAIN,
                     MORBEX_FORM_LEGACY, MORBEX_OK, genesis},
    FromBytecodeCase{"a914f5bf48b397dae70be82b3cca4793f8eb2b6cdac987", MORBEX_NETWORK_TEST,
                     MORBEX_FORM_ECASH, MORBEX_OK,
                     "ectest:pr6m7j9njldwwzlg9v7v53unlr4jkmx6eyh6krzzk3"},
    FromBytecodeCase{"76a914f5bf48b397dae70be82b3cca4793f8eb2b6cdac988ac", MORBEX_NETWORK_MAIN,
                     MORBEX_FORM_BITCOINCASH_TOKENS, MORBEX_OK, token},
    FromBytecodeCase{"aa2000112233445566778899aabbccddeeff00112233445566778899aabbccddeeff87",
                     MORBEX_NETWORK_REGTEST, MORBEX_FORM_HASH, MORBEX_OK,
                     "0x112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF"},
    FromBytecodeCase{"76a91462e907b15cbf27d5425399ebf6f0fb50ebb88f1888", MORBEX_NETWORK_MAIN,
                     MORBEX_FORM_LEGACY, MORBEX_ERROR_UNSUPPORTED_LOCKING_BYTECODE,
                     "unsupported locking bytecode"},
    FromBytecodeCase{"", MORBEX_NETWORK_MAIN, MORBEX_FORM_LEGACY,
                     MORBEX_ERROR_UNSUPPORTED_LOCKING_BYTECODE, "unsupported locking bytecode"},
};

/// An address from its parts.
struct EncodeCase {
  // The plain type, even for a token address: P2KH with a token form gives token, while
  // MORBEX_TYPE_TOKEN_P2KH with the plain eCash form is refused as an invalid type.
  int Type;
  const char* Payload;
  int Network;
  int Form;
  int Code;
  const char* Want;  // or the message
};
// An empty payload is refused here for the legacy form, although describeCases reads 1Wh4bh, a
// legacy text with just such a payload.
inline constexpr std::array encodeCases = {
    EncodeCase{MORBEX_TYPE_P2KH, counting, MORBEX_NETWORK_MAIN, MORBEX_FORM_ECASH, MORBEX_OK,
               ecash},
    EncodeCase{MORBEX_TYPE_P2KH, counting, MORBEX_NETWORK_MAIN, MORBEX_FORM_COPAY, MORBEX_OK,
               "CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU"},
    EncodeCase{MORBEX_TYPE_P2SH, hash20, MORBEX_NETWORK_TEST, MORBEX_FORM_LEGACY, MORBEX_OK,
               "2NFecgvisbwjgiLnwnbdwfNMj8fhrm9Fbqe"},
    EncodeCase{MORBEX_TYPE_P2KH, hash20, MORBEX_NETWORK_MAIN, MORBEX_FORM_BITCOINCASH_TOKENS,
               MORBEX_OK, token},
    EncodeCase{MORBEX_TYPE_P2KH, "", MORBEX_NETWORK_MAIN, MORBEX_FORM_LEGACY,
               MORBEX_ERROR_INVALID_ADDRESS_SIZE, "invalid address size"},
    EncodeCase{MORBEX_TYPE_TOKEN_P2KH, hash20, MORBEX_NETWORK_MAIN, MORBEX_FORM_ECASH,
               MORBEX_ERROR_INVALID_ADDRESS_TYPE, "invalid address type"},
};

/// A CashAddr text with a caller's prefix, both ways.
struct PrefixCase {
  const char* Prefix;
  // A raw type number, not limited to the named ones: 15, the largest that four type bits hold, is
  // accepted and appears as the character 0 after the colon.
  int Type;
  const char* Payload;
  int Code;
  // Only a row with MORBEX_OK has a text that can be decoded back into Prefix, Type and Payload.
  const char* Text;  // or the message
  // True for a prefix with an upper-case letter and for an empty one. A reader going through the
  // C++23 interface has to skip these rows.
  bool COnly;
};
inline constexpr std::array prefixCases = {
    PrefixCase{"bitcoincash", MORBEX_TYPE_P2KH, counting, MORBEX_OK, bitcoinCash, false},
    PrefixCase{"pref", MORBEX_TYPE_P2SH, hash20, MORBEX_OK,
               "pref:pr6m7j9njldwwzlg9v7v53unlr4jkmx6ey65nvtks5", false},
    PrefixCase{"prefix", 15, hash20, MORBEX_OK, "prefix:0r6m7j9njldwwzlg9v7v53unlr4jkmx6ey3qnjwsrf",
               false},
    PrefixCase{"etoken", MORBEX_TYPE_TOKEN_P2SH, hash32, MORBEX_OK,
               "etoken:rvqpzg3ng32kvaugnx4thnxaamlsqyfzxdz92enh3zv64w7vmhh07zuc7v73l", false},
    PrefixCase{"etoken", MORBEX_TYPE_P2KH, "00", MORBEX_ERROR_INVALID_ADDRESS_SIZE,
               "invalid address size", false},
    PrefixCase{"eToken", MORBEX_TYPE_P2KH, hash20, MORBEX_ERROR_INVALID_PREFIX, "invalid prefix",
               true},
    PrefixCase{"", MORBEX_TYPE_P2KH, hash20, MORBEX_ERROR_INVALID_PREFIX, "invalid prefix", true},
};

/// Texts with any prefix, taken apart.
struct DecodeCase {
  const char* Text;
  int Code;
  // In lower case whatever the text uses: PREF: gives pref. Empty, with Type 0, when decoding
  // fails.
  const char* Prefix;
  int Type;
  const char* Payload;  // or the message
};
// No prefix is inferred here: the bare qqqsyq... text that describeCases accepts fails for want of
// one. The checksum row is the valid pref text with its last character changed from 5 to 6, and
// the mixed-case row changes only the first letter of the prefix.
inline constexpr std::array decodeCases = {
    DecodeCase{"PREF:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EY65NVTKS5", MORBEX_OK, "pref",
               MORBEX_TYPE_P2SH, hash20},
    DecodeCase{token, MORBEX_OK, "bitcoincash", MORBEX_TYPE_TOKEN_P2KH, hash20},
    DecodeCase{"qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", MORBEX_ERROR_NO_VIABLE_PREFIX, "", 0,
               "no viable prefix found in address"},
    DecodeCase{"pref:pr6m7j9njldwwzlg9v7v53unlr4jkmx6ey65nvtks6", MORBEX_ERROR_CHECKSUM_FAILED, "",
               0, "checksum verification failed"},
    DecodeCase{"Pref:pr6m7j9njldwwzlg9v7v53unlr4jkmx6ey65nvtks5", MORBEX_ERROR_MIXED_CASE, "", 0,
               "cashaddress contains mixed upper and lowercase characters"},
};

/// What is wrong with a text, one row per kind of mistake and form.
struct DiagnoseCase {
  const char* Text;
  int Form;  // MORBEX_DIAGNOSED_...
  int Reason;
  // Needed because unused entries of Positions are zero and 0 is also a real position: the row
  // with a leading U+FEFF has one position, 0, while rows about the whole text have none.
  std::size_t PositionCount;
  // Zero-based byte offsets into the whole text, prefix included. In the first checksum row
  // bitcoincash: takes bytes 0 to 11, so the wrong characters of the payload, its 39th and 42nd,
  // are at 50 and 53.
  std::array<std::size_t, MORBEX_MAX_POSITIONS> Positions;
  // Its meaning follows Reason: the offending character, a prefix, a type or version number, or a
  // code point name such as U+FEFF. Empty where there is nothing to add, as for checksum errors.
  const char* Detail;
};
// The literals with \x escapes are split on purpose: a hexadecimal escape takes in every hex digit
// that follows, so \xbf directly before bitcoincash would swallow the b, and \xa9 before 629 the
// digits. The two-byte character counts as one mistake, at its first byte, 26.
inline constexpr std::array diagnoseCases = {
    DiagnoseCase{ecash, MORBEX_DIAGNOSED_CASHADDR, MORBEX_OK, 0, {}, ""},
    DiagnoseCase{genesis, MORBEX_DIAGNOSED_BASE58CHECK, MORBEX_OK, 0, {}, ""},
    DiagnoseCase{"bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q",
                 MORBEX_DIAGNOSED_CASHADDR,
                 MORBEX_ERROR_CHECKSUM_FAILED,
                 2,
                 {50, 53},
                 ""},
    DiagnoseCase{"qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6q",
                 MORBEX_DIAGNOSED_CASHADDR_WITHOUT_PREFIX,
                 MORBEX_ERROR_CHECKSUM_FAILED,
                 1,
                 {41},
                 ""},
    DiagnoseCase{"bitcoincash:qpm2qsznhks23z7629mmS6s4cwef74vcwvy22gdx6a",
                 MORBEX_DIAGNOSED_CASHADDR,
                 MORBEX_ERROR_MIXED_CASE,
                 1,
                 {32},
                 "S"},
    DiagnoseCase{"bitcoincash:qpm2qsznhks23z\xc3\xa9"
                 "629mms6s4cwef74vcwvy22gdx6a",
                 MORBEX_DIAGNOSED_CASHADDR,
                 MORBEX_ERROR_INVALID_BASE32,
                 1,
                 {26},
                 "\xc3\xa9"},
    DiagnoseCase{"ecahs:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2",
                 MORBEX_DIAGNOSED_CASHADDR,
                 MORBEX_ERROR_INVALID_ADDRESS_NETWORK,
                 0,
                 {},
                 "ecash"},
    DiagnoseCase{"bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6",
                 MORBEX_DIAGNOSED_CASHADDR,
                 MORBEX_ERROR_MISSING_CHARACTER,
                 1,
                 {52},
                 ""},
    DiagnoseCase{"bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a ",
                 MORBEX_DIAGNOSED_CASHADDR,
                 MORBEX_ERROR_WHITE_SPACE,
                 1,
                 {54},
                 " "},
    DiagnoseCase{"\xef\xbb\xbf"
                 "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",
                 MORBEX_DIAGNOSED_CASHADDR,
                 MORBEX_ERROR_INVISIBLE_CHARACTER,
                 1,
                 {0},
                 "U+FEFF"},
    DiagnoseCase{"bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2",
                 MORBEX_DIAGNOSED_CASHADDR,
                 MORBEX_ERROR_VALID_UNDER_OTHER_PREFIX,
                 0,
                 {},
                 "ecash"},
    DiagnoseCase{"bitcoin:qpm2qsznhks23z7629mms6s4cwef74vcwvmyw0gh9n",
                 MORBEX_DIAGNOSED_CASHADDR,
                 MORBEX_ERROR_PREFIX_OF_NO_NETWORK,
                 0,
                 {},
                 "bitcoin"},
    DiagnoseCase{"qpm2qsznhks23z7629mms6s4cwef74vcwvqcw003ap",
                 MORBEX_DIAGNOSED_CASHADDR_WITHOUT_PREFIX,
                 MORBEX_ERROR_MISSING_PREFIX,
                 0,
                 {},
                 "bchtest"},
    DiagnoseCase{token, MORBEX_DIAGNOSED_CASHADDR, MORBEX_ERROR_INVALID_ADDRESS_TYPE, 0, {}, "2"},
    DiagnoseCase{"1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu",
                 MORBEX_DIAGNOSED_BASE58CHECK,
                 MORBEX_ERROR_INVALID_BASE58_CHARACTER,
                 1,
                 {31},
                 "0"},
    DiagnoseCase{"LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd",
                 MORBEX_DIAGNOSED_BASE58CHECK,
                 MORBEX_ERROR_UNKNOWN_ADDRESS_TYPE,
                 0,
                 {},
                 "48"},
    DiagnoseCase{"bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq",
                 MORBEX_DIAGNOSED_BECH32,
                 MORBEX_ERROR_OTHER_CHAIN_BECH32,
                 0,
                 {},
                 "bc"},
    DiagnoseCase{"", MORBEX_DIAGNOSED_UNKNOWN, MORBEX_ERROR_EMPTY_ADDRESS, 0, {}, ""},
};

}  // namespace morbex::cases
