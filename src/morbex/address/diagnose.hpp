// What is wrong with an address text and where: the form it most resembles,
// one specific reason, and the byte offsets of the characters at fault. For
// a CashAddr text whose checksum fails it locates up to two substituted
// characters, and only where exactly one repair within that distance
// exists. It never proposes a corrected address: a text with many errors
// can be "corrected" into someone else's valid address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/error.hpp"
#include "morbex/export.hpp"

namespace morbex::address {

/// The most positions a diagnosis holds: two located substitutions.
inline constexpr std::size_t MaxPositions = 2;
/// The longest detail in bytes: the human-readable part of a Bech32 text,
/// whose 90 characters end with "1" and at least six more.
inline constexpr std::size_t MaxDetailSize = 83;

/// The text form that a text most resembles.
enum class DiagnosedForm : std::uint8_t {
  Unknown = 0,                // the empty text
  CashAddr = 1,               // a prefix, ":", Base32 data
  CashAddrWithoutPrefix = 2,  // Base32 data alone
  Base58Check = 3,            // the legacy form
  Bech32 = 4,                 // another chain's Bech32 or Bech32m text ("bc1…")
};

/// What is wrong with a text.
struct Diagnosis {
  DiagnosedForm Form = DiagnosedForm::Unknown;
  /// Absent when the morbex command converts the text (IsValid is true);
  /// else the reason, one ErrorCode with its fixed ErrorText.
  std::optional<ErrorCode> Reason;
  /// Byte offsets into the text of the characters at fault, ascending: the
  /// first invalid character, the first character whose case differs from
  /// the rest, or the one or two located substitutions. At most
  /// MaxPositions; empty where a reason has no position.
  std::vector<std::size_t> Positions;
  /// What the reason is about, where it names something (at most
  /// MaxDetailSize bytes): the invalid character, the nearest known prefix, the version
  /// byte, the payload size, the type number, the sizes "N != M", the
  /// prefix a text needs, the human-readable part of a Bech32 text. Empty
  /// otherwise; never a corrected address.
  std::string Detail;

  friend bool operator==(const Diagnosis&, const Diagnosis&) = default;
};

/// Says what is wrong with `text` and where. The reason is absent exactly
/// when IsValid(text) holds, so for every text the command converts; else
/// it is one of these, with the positions and detail given:
///
/// CashAddr, with or without a prefix:
/// - InvalidBase32: the first character outside the alphabet ("1", "b",
///   "i", "o", a second ":", white space, anything beyond ASCII); its
///   position, the character as detail (see below).
/// - MixedCase: the position of the first letter whose case differs from
///   the case of most letters, the letter as detail.
/// - NoViablePrefix: the text begins with ":".
/// - InvalidAddressNetwork: a prefix that is none of the six; the known
///   prefix at the smallest edit distance as detail, no positions.
/// - ChecksumFailed: with one or two positions when exactly one repair of
///   at most two substituted data characters gives a valid address (the
///   prefix, or without one each of the six prefixes, taken as right);
///   without positions otherwise.
/// - MissingCharacter, ExtraCharacter, InvalidLength: the checksum fails
///   and the data is one character short of, one longer than, or further
///   from any address length.
/// - InsufficientPackedData, NonZeroPadding, InvalidSizeInformation ("N !=
///   M" as detail), InvalidAddressType (the type number as detail; 2 and 3,
///   the token-aware types, included): the checksum verifies but the data
///   is no address the command converts.
/// - MissingPrefix: data without a prefix that verifies only with a test
///   or regression-test network prefix, named in the detail.
///
/// Base58Check:
/// - InvalidBase58Character: the first character outside the alphabet (0,
///   O, I and l are the usual mistakes), its position, the character.
/// - InsufficientDecodedData, ChecksumFailed (a hash: nothing to locate),
///   UnknownAddressType (the version byte in decimal as detail),
///   InvalidAddressSize (the payload size in bytes as detail).
///
/// Others: TextTooLong, with the form Unknown, for a text longer than
/// MaxTextLength bytes, at once; EmptyAddress for the empty text; OtherChainBech32, with the
/// human-readable part as detail, for a Bech32 or Bech32m text whose
/// checksum verifies ("bc1q…").
///
/// A character as detail is its bytes where it can be seen, else its code
/// point as "U+XXXX" (four or more hexadecimal digits: a control, format,
/// private-use or unassigned character, a space other than U+0020), and
/// "U+FFFD" for a byte that is not UTF-8.
///
/// Worked examples, one per form (offsets count bytes from 0):
/// - "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q": CashAddr,
///   ChecksumFailed, positions {50, 53}: two data characters were mistyped.
/// - "qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6q": CashAddrWithoutPrefix,
///   ChecksumFailed, positions {41}.
/// - "1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu": Base58Check,
///   InvalidBase58Character, positions {31}, detail "0".
/// - "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq": Bech32, OtherChainBech32,
///   detail "bc".
/// A wallet highlights the characters at the positions in the text as the
/// user typed it, shows ErrorText(reason) with the detail, and asks the
/// user to compare those characters with the address they were given; it
/// never offers a corrected address. Without positions, the whole text is
/// to be checked.
///
/// Never fails; pure and thread-safe. Locating two substitutions costs some
/// tens of microseconds (under a millisecond).
[[nodiscard]] MORBEX_API Diagnosis Diagnose(std::string_view text);

}  // namespace morbex::address
