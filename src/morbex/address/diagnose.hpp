// What is wrong with an address text and where: the form it most resembles,
// one specific reason, and the byte offsets of the characters at fault.
//
// What the positions promise. The CashAddr checksum's minimum distance is
// 6: an exhaustive search (tools/checksum_distance) finds no error pattern
// of 5 symbols or fewer within the longest data (112 symbols) that leaves
// it unchanged, and one of 6. So, for a text with a prefix, 1 or 2
// substituted characters are always located exactly, 3 never give
// positions, and 4 or more may give positions that point to a different
// valid address. Without a prefix the text is tried under the six known
// prefixes, whose valid data can be as close as 4 or 5 symbols at the
// same length (address/distance.hpp): 1 substitution is located exactly
// where every other prefix's data of that length is 5 or more away (every
// 20- and 24-byte hash with the main-network prefixes), else not at all; 2
// or 3 never give positions; 4 or more may give one pointing to valid data
// under another prefix. Positions are for highlighting the characters a
// user should compare with the address they were given, never for
// correcting: Diagnose never proposes a corrected address.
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

/// The most positions a diagnosis holds: two located substitutions, or the
/// two characters on either side of a missing one.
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
/// - WhiteSpace, InvisibleCharacter (checked first, anywhere in the text):
///   a space, tab, line break or other Unicode white space; a control or
///   format character (a byte-order mark, a zero-width space, NUL). The
///   position of the first one, the character as detail; the form is the
///   one the text has without them.
/// - InvalidAddressNetwork: a prefix that is none of the six before data
///   whose checksum fails under it; as detail the known prefix under which
///   the data verifies, else the one at the smallest edit distance; no
///   positions.
/// - PrefixOfNoNetwork: a prefix that is none of the six ("etoken",
///   "simpleledger") before data whose checksum verifies under it; the
///   prefix in lower case as detail.
/// - ValidUnderOtherPrefix: a known prefix before data whose checksum
///   fails under it and verifies under another known prefix ("ecash" data
///   after "bitcoincash:"), which the detail names.
/// - ChecksumFailed: positions as promised above (the repair must be
///   CashAddr data of some form, token-aware types included); without
///   positions otherwise.
/// - MissingCharacter, ExtraCharacter: the checksum fails and the data is
///   one character short of, or one over, an address length. Where
///   exactly one insertion of one symbol (one deletion) gives CashAddr data
///   of some form, the characters on either side of the gap (the character
///   to delete, the first of a run of equal ones); none otherwise.
/// - InvalidLength: the checksum fails and the data is further from every
///   address length.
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
///   ChecksumFailed, positions {41}: one data character was mistyped.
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
/// Never fails; pure and thread-safe. Locating two substitutions, or a
/// missing or extra character, costs some tens of microseconds (under a
/// millisecond).
[[nodiscard]] MORBEX_API Diagnosis Diagnose(std::string_view text);

}  // namespace morbex::address
