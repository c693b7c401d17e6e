// Base58 with the Bitcoin alphabet: 64-bit words for address-sized numbers;
// long texts and byte strings by halves on Boost.Multiprecision, whose
// memory comes from std::allocator (a failure is std::bad_alloc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/error.hpp"

namespace morbex::platform {

/// Digit values 0 to 57 in order: "1" is 0, "z" is 57. "0", "O", "I" and
/// "l" are left out, and the two letter cases are different digits.
inline constexpr std::string_view Base58Alphabet =
    "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
static_assert(Base58Alphabet.size() == 58);

/// Reads `text` as one base-58 number, most significant digit first, and
/// appends to `out` its shortest big-endian bytes preceded by one zero byte
/// per leading "1". Fails with "empty base58 input" for the empty text and
/// with "invalid base58 character" for any byte outside the alphabet (white
/// space and bytes of 128 or more included), before any arithmetic; `out` is
/// then unchanged.
[[nodiscard]] Result<void> DecodeBase58To(std::vector<std::uint8_t>& out, std::string_view text);

/// The longest text that DecodeBase58Into reads: every address text.
inline constexpr std::size_t InlineBase58Digits = 176;

/// DecodeBase58To for a text of at most InlineBase58Digits bytes, without
/// allocating: the bytes go to the front of `out`. Gives their count, or
/// nothing where DecodeBase58To fails (and for a longer text).
[[nodiscard]] std::optional<std::size_t> DecodeBase58Into(
    std::span<std::uint8_t, InlineBase58Digits> out, std::string_view text) noexcept;

/// How the paths for address-sized numbers (texts of up to
/// InlineBase58Digits digits, byte strings of up to 128 bytes) multiply two
/// 64-bit words: into 128 bits at once, where the target has that multiply
/// (64-bit targets), or from the four products of their 32-bit halves,
/// where a 128-bit product would be a library call (wasm32). Each build
/// uses its own form; the overloads that take one let tests run both on
/// any machine. Their results are the same.
enum class Base58Products : std::uint8_t { Wide, Halves };
/// The form of this build.
inline constexpr Base58Products NativeBase58Products =
    sizeof(void*) >= 8 ? Base58Products::Wide : Base58Products::Halves;

/// Which sizes of those numbers have straight-line code of their own: each
/// size (Every), or, where the code's size is bounded (the WebAssembly
/// module), only those of addresses (Addresses: up to the Base58Check
/// bytes of a 32-byte hash, and their texts), longer ones going by the code
/// of the longest size with their upper words zero. Each build uses its
/// own; the overloads that take one let tests run both on any machine.
/// Their results are the same.
enum class Base58Sizes : std::uint8_t { Every, Addresses };
/// The sizes of this build.
inline constexpr Base58Sizes NativeBase58Sizes =
#ifdef __wasm__
    Base58Sizes::Addresses;
#else
    Base58Sizes::Every;
#endif

/// DecodeBase58Into with the products of `form` and the straight-line code
/// of `sizes`.
[[nodiscard]] std::optional<std::size_t> DecodeBase58Into(
    std::span<std::uint8_t, InlineBase58Digits> out, std::string_view text, Base58Products form,
    Base58Sizes sizes = NativeBase58Sizes) noexcept;

/// DecodeBase58To into a new byte string.
[[nodiscard]] Result<std::vector<std::uint8_t>> DecodeBase58(std::string_view text);

/// Appends to `out` one "1" per leading zero byte, then the rest of `data`
/// as one big-endian number in base 58 without leading zero digits. The
/// empty byte string appends nothing.
void EncodeBase58To(std::string& out, std::span<const std::uint8_t> data);

/// EncodeBase58To with the products of `form` and the straight-line code
/// of `sizes`.
void EncodeBase58To(std::string& out, std::span<const std::uint8_t> data, Base58Products form,
                    Base58Sizes sizes = NativeBase58Sizes);

/// EncodeBase58To into a new text.
[[nodiscard]] std::string EncodeBase58(std::span<const std::uint8_t> data);

}  // namespace morbex::platform
