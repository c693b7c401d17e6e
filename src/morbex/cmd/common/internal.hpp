// The report over one buffer, for the command's hot path: the five forms
// written straight after one another, and the JSON member made of a key and
// such texts. GetAllFormats and FormatReport are built on the same code.
// Private to the library.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "morbex/address/internal.hpp"
#include "morbex/error.hpp"

namespace morbex::common::internal {

/// The number of forms in a report record.
inline constexpr std::size_t formCount = 5;

/// The bytes each of the five forms took, in field order. A form of an
/// address made by the decoders is at most 130 bytes long (the hash of a
/// 64-byte payload).
using FormSizes = std::array<std::uint8_t, formCount>;

/// The longest text all five forms of one address can take: CashAddr texts
/// of 112 symbols after the longest prefixes, Base58Check texts of 69 bytes
/// and the hash of 64.
inline constexpr std::size_t maxFormsSize = (9 + 1 + 112) + (11 + 1 + 112) + 2 * 96 + (2 + 128);

/// GetAllFormats of `addr`, appending the five texts to `out` one after
/// another and their sizes to `sizes`. On an Error, the same as
/// GetAllFormats gives, `out` is left as it was.
[[nodiscard]] Result<void> appendFormats(std::string& out, FormSizes& sizes,
                                         const address::internal::Decoded& addr);

/// Appends one member of the report object: the key as a JSON string, ": "
/// and the record object with the five `forms` in field order, an empty one
/// left out. The forms are escaped only with `escapeForms`: texts from the
/// encoders never need it.
void appendMember(std::string& out, std::string_view key,
                  const std::array<std::string_view, formCount>& forms, bool escapeForms);

/// appendMember with the forms not escaped, written at `out`, which has
/// room for memberBound bytes; gives the end of what it wrote.
[[nodiscard]] char* writeMember(char* out, std::string_view key,
                                const std::array<std::string_view, formCount>& forms);

/// An upper bound of what appendMember appends for a key of `keySize` bytes
/// and forms of `formsSize` bytes in all, escaped or not.
constexpr std::size_t memberBound(std::size_t keySize, std::size_t formsSize, bool escapeForms) {
  // A byte takes at most six once escaped ("\u003c"); the record's own
  // text is under 128 bytes.
  return 6 * keySize + 2 + 128 + (escapeForms ? 6 : 1) * formsSize;
}

}  // namespace morbex::common::internal
