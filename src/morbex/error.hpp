// The one failure value shared by every unit of morbex.
#pragma once

#include <version>

#if !defined(__cpp_lib_expected) || __cpp_lib_expected < 202202L
#error \
    "morbex needs C++23 std::expected: g++ 12 or newer (or clang 16 with libstdc++ 12), -std=c++23"
#endif

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "morbex/export.hpp"

namespace morbex {

/// What went wrong, one code per message. The numbers are stable: they are
/// also the C interface's error codes, where 0 means success.
enum class ErrorCode : std::uint8_t {
  UnableToDecodeAddress = 1,        // "unable to decode address"
  UnknownAddressType = 2,           // "unknown address type: N"
  InvalidAddressNetwork = 3,        // "invalid address network"
  InvalidAddressType = 4,           // "invalid address type"
  InvalidAddressSize = 5,           // "invalid address size"
  NoViablePrefix = 6,               // "no viable prefix found in address"
  MixedCase = 7,                    // "cashaddress contains mixed upper and lowercase characters"
  InvalidBase32 = 8,                // "invalid base32 input string"
  InvalidByte = 9,                  // "invalid byte in input array"
  ChecksumFailed = 10,              // "checksum verification failed"
  InsufficientPackedData = 11,      // "insufficient packed data to decode"
  NonZeroPadding = 12,              // "non-zero padding"
  InvalidSizeInformation = 13,      // "invalid size information (N != M)"
  InsufficientDecodedData = 14,     // "insufficient decoded data"
  EmptyBase58Input = 15,            // "empty base58 input"
  InvalidBase58Character = 16,      // "invalid base58 character"
  NoLockingBytecode = 17,           // "no standard locking bytecode for this address"
  UnsupportedLockingBytecode = 18,  // "unsupported locking bytecode"
  BufferTooSmall = 19,              // "output buffer too small"
  OutOfMemory = 20,                 // "out of memory"
  InvalidArgument = 21,             // "invalid argument"
  TextTooLong = 22,                 // "text too long": longer than MaxTextLength bytes
  InvalidPrefix = 23,  // "invalid prefix": a prefix a caller gives to encode or decode with
  // The reasons of address::Diagnose that no decoder gives.
  MissingCharacter = 24,       // "address is missing a character"
  ExtraCharacter = 25,         // "address has a character too many"
  InvalidLength = 26,          // "address has the wrong number of characters"
  OtherChainBech32 = 27,       // "bech32 address of another chain"
  MissingPrefix = 28,          // "address needs its network prefix"
  EmptyAddress = 29,           // "empty address"
  ValidUnderOtherPrefix = 30,  // "address is valid under another prefix"
  PrefixOfNoNetwork = 31,      // "prefix names no network"
  WhiteSpace = 32,             // "address contains white space"
  InvisibleCharacter = 33,     // "address contains an invisible character"
};

/// The highest code in use; the codes run from 1 to it without gaps.
inline constexpr ErrorCode LastErrorCode = ErrorCode::InvisibleCharacter;

/// The message of `code`. For the two codes whose messages carry numbers
/// (UnknownAddressType, InvalidSizeInformation) it is the message without
/// them: "unknown address type", "invalid size information". An unknown
/// code gives "unknown error".
constexpr std::string_view ErrorText(ErrorCode code) noexcept {
  switch (code) {
    case ErrorCode::UnableToDecodeAddress: return "unable to decode address";
    case ErrorCode::UnknownAddressType: return "unknown address type";
    case ErrorCode::InvalidAddressNetwork: return "invalid address network";
    case ErrorCode::InvalidAddressType: return "invalid address type";
    case ErrorCode::InvalidAddressSize: return "invalid address size";
    case ErrorCode::NoViablePrefix: return "no viable prefix found in address";
    case ErrorCode::MixedCase: return "cashaddress contains mixed upper and lowercase characters";
    case ErrorCode::InvalidBase32: return "invalid base32 input string";
    case ErrorCode::InvalidByte: return "invalid byte in input array";
    case ErrorCode::ChecksumFailed: return "checksum verification failed";
    case ErrorCode::InsufficientPackedData: return "insufficient packed data to decode";
    case ErrorCode::NonZeroPadding: return "non-zero padding";
    case ErrorCode::InvalidSizeInformation: return "invalid size information";
    case ErrorCode::InsufficientDecodedData: return "insufficient decoded data";
    case ErrorCode::EmptyBase58Input: return "empty base58 input";
    case ErrorCode::InvalidBase58Character: return "invalid base58 character";
    case ErrorCode::NoLockingBytecode: return "no standard locking bytecode for this address";
    case ErrorCode::UnsupportedLockingBytecode: return "unsupported locking bytecode";
    case ErrorCode::BufferTooSmall: return "output buffer too small";
    case ErrorCode::OutOfMemory: return "out of memory";
    case ErrorCode::InvalidArgument: return "invalid argument";
    case ErrorCode::TextTooLong: return "text too long";
    case ErrorCode::InvalidPrefix: return "invalid prefix";
    case ErrorCode::MissingCharacter: return "address is missing a character";
    case ErrorCode::ExtraCharacter: return "address has a character too many";
    case ErrorCode::InvalidLength: return "address has the wrong number of characters";
    case ErrorCode::OtherChainBech32: return "bech32 address of another chain";
    case ErrorCode::MissingPrefix: return "address needs its network prefix";
    case ErrorCode::EmptyAddress: return "empty address";
    case ErrorCode::ValidUnderOtherPrefix: return "address is valid under another prefix";
    case ErrorCode::PrefixOfNoNetwork: return "prefix names no network";
    case ErrorCode::WhiteSpace: return "address contains white space";
    case ErrorCode::InvisibleCharacter: return "address contains an invisible character";
  }
  return "unknown error";
}

/// The longest text, in bytes, that a public function of the library
/// reads; a longer one fails at once with "text too long" (IsValid says
/// false, Diagnose gives that reason). It is the longest argument the
/// command can receive on Linux (MAX_ARG_STRLEN, 128 KiB with the final
/// NUL), so every result of the library is the command's for every
/// argument the command can be given; and it bounds a call's work (some
/// 12 ms to read a Base58 text this long, 14 ms for the slowest call,
/// Diagnose of it; under 20 ms) and its memory (under a megabyte, a small multiple of the
/// text). No address comes near it: the longest text that can be one has
/// 126 bytes (address::MaxAddressTextLength), and IsValid says false at
/// once beyond that. The trade-off: a bound near the longest address would
/// cost less still, but Describe, Convert and the report would then answer
/// "text too long" for long texts that the command reads to the end and
/// reports on with another message. The command itself reads every
/// argument to the end, whatever its length, through the library's
/// internal functions.
inline constexpr std::size_t MaxTextLength = 131'071;

/// A failure: a code and its message, one fixed, lower-case text without a
/// final full stop. Operations that can fail return `Result<T>`, never a
/// value and an Error together; the driver alone prints the message.
struct Error {
  ErrorCode Code{};
  std::string Message;

  friend bool operator==(const Error&, const Error&) = default;
};

template <typename T>
using Result = std::expected<T, Error>;

/// The failure `code` with its fixed message, ErrorText(code).
inline std::unexpected<Error> Fail(ErrorCode code) {
  return std::unexpected(Error{code, std::string(ErrorText(code))});
}

/// The failure `code` with its fixed message and after it `detail`: the
/// numbers of the two messages that carry them (": 48" gives
/// "unknown address type: 48", " (20 != 0)" gives
/// "invalid size information (20 != 0)"). The text comes from the code
/// alone, so the two cannot disagree.
inline std::unexpected<Error> Fail(ErrorCode code, std::string_view detail) {
  std::string message(ErrorText(code));
  message.append(detail);
  return std::unexpected(Error{code, std::move(message)});
}

namespace internal {
template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {};

// What Then gives for a `next` that returns U: U itself when it is a
// Result, else Result<U>.
template <typename U>
using ThenResult = std::conditional_t<IsResult<U>::value, U, Result<U>>;

template <typename T, typename Next>
struct NextOf {
  using Type = std::invoke_result_t<Next, T&&>;
};
template <typename Next>
struct NextOf<void, Next> {
  using Type = std::invoke_result_t<Next>;
};
}  // namespace internal

/// `next` applied to the value of `result` (called without an argument for
/// a Result<void>), or the Error of `result` passed on unchanged: the way a
/// failure travels up through the units (g++ 12's std::expected has no
/// and_then). `next` returns a Result, which is given as it is, or a plain
/// value (or nothing), which becomes the value of the Result given.
template <typename T, typename Next>
auto Then(Result<T> result, Next&& next)
    -> internal::ThenResult<std::decay_t<typename internal::NextOf<T, Next>::Type>> {
  using U = std::decay_t<typename internal::NextOf<T, Next>::Type>;
  if (!result) return std::unexpected(std::move(result.error()));
  const auto call = [&]() -> decltype(auto) {
    if constexpr (std::is_void_v<T>) {
      return std::forward<Next>(next)();
    } else {
      return std::forward<Next>(next)(std::move(*result));
    }
  };
  if constexpr (std::is_void_v<U>) {
    call();
    return {};
  } else {
    return call();
  }
}

}  // namespace morbex
