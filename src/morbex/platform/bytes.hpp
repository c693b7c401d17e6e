// Finding a byte in a text and comparing two texts, for the short texts of
// addresses and their prefixes. The standard library's string_view::find
// and == call memchr and memcmp wherever the size is not known when
// compiling; WebAssembly's C library does those a byte or a word at a time
// behind a call. There the loops below are used instead: inlined, their
// 16-byte blocks become vector compares (SIMD128). A block is read whole
// only when it lies within the text.
#pragma once

#include <cstddef>
#include <string_view>

namespace morbex::platform {

namespace internal {

/// The bytes compared at once: one 128-bit vector.
inline constexpr std::size_t byteBlock = 16;

/// string_view::find(char) as 16-byte blocks while none holds the byte,
/// then byte by byte from the block that does. The flag is made of every
/// byte of a block, with no exit inside it, so that the block is one
/// compare.
[[nodiscard, gnu::always_inline]] constexpr std::size_t findByteInBlocks(std::string_view text,
                                                                         char byte) noexcept {
  const char* const at = text.data();
  std::size_t i = 0;
  for (; text.size() - i >= byteBlock; i += byteBlock) {
    bool found = false;
    for (std::size_t j = 0; j < byteBlock; ++j) found |= at[i + j] == byte;
    if (found) break;
  }
  for (; i < text.size(); ++i) {
    if (at[i] == byte) return i;
  }
  return std::string_view::npos;
}

/// string_view's == in the same blocks.
[[nodiscard, gnu::always_inline]] constexpr bool sameBytesInBlocks(std::string_view a,
                                                                   std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; a.size() - i >= byteBlock; i += byteBlock) {
    bool differs = false;
    for (std::size_t j = 0; j < byteBlock; ++j) differs |= a[i + j] != b[i + j];
    if (differs) return false;
  }
  for (; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

/// Whether the blocks are used: in WebAssembly. A native C library's
/// memchr and memcmp are vectorised and the compiler inlines a compare of
/// a known size, which the blocks measure slower than.
#if defined(__wasm__)
inline constexpr bool inBlocks = true;
#else
inline constexpr bool inBlocks = false;
#endif

}  // namespace internal

/// The index of the first `byte` in `text`, or std::string_view::npos:
/// string_view::find(char).
[[nodiscard, gnu::always_inline]] constexpr std::size_t FindByte(std::string_view text,
                                                                 char byte) noexcept {
  if constexpr (internal::inBlocks) return internal::findByteInBlocks(text, byte);
  return text.find(byte);
}

/// Whether `a` and `b` hold the same bytes: string_view's ==.
[[nodiscard, gnu::always_inline]] constexpr bool SameBytes(std::string_view a,
                                                           std::string_view b) noexcept {
  if constexpr (internal::inBlocks) return internal::sameBytesInBlocks(a, b);
  return a == b;
}

/// Whether `text` begins with `prefix`: string_view::starts_with.
[[nodiscard, gnu::always_inline]] constexpr bool StartsWith(std::string_view text,
                                                            std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && SameBytes(text.substr(0, prefix.size()), prefix);
}

static_assert(internal::findByteInBlocks("", ':') == std::string_view::npos &&
              internal::findByteInBlocks("0123456789abcdef0:23456789abcdef:", ':') == 17 &&
              internal::sameBytesInBlocks("0123456789abcdef0", "0123456789abcdef0") &&
              !internal::sameBytesInBlocks("0123456789abcdef0", "0123456789abcdef1"));
static_assert(FindByte("", ':') == std::string_view::npos && FindByte("ecash:qq", ':') == 5 &&
              FindByte("0123456789abcdef0123456789abcdef:", ':') == 32 &&
              FindByte("0123456789abcdef0:23456789abcdef:", ':') == 17);
static_assert(SameBytes("", "") && SameBytes("ecash", "ecash") && !SameBytes("ecash", "ecasH") &&
              !SameBytes("ecash", "ecas") &&
              !SameBytes("0123456789abcdef0123456789abcdef", "0123456789abcdeF0123456789abcdef"));
static_assert(StartsWith("ecash:qq", "ecash") && StartsWith("ecash", "") &&
              !StartsWith("ecas", "ecash") && !StartsWith("ectest:qq", "ecash"));

}  // namespace morbex::platform
