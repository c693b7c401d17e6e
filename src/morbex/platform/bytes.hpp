// Finding a byte in a text and comparing two texts, written out for the
// short texts of addresses and their prefixes. The standard library's
// string_view::find and == call memchr and memcmp wherever the size is not
// known when compiling; WebAssembly's C library does those a byte or a
// word at a time behind a call, where these loops are inlined and their
// 16-byte blocks become vector compares (SSE2 natively, SIMD128 in
// WebAssembly). A block is read whole only when it lies within the text.
#pragma once

#include <cstddef>
#include <string_view>

namespace morbex::platform {

namespace internal {

/// The bytes compared at once: one 128-bit vector.
inline constexpr std::size_t byteBlock = 16;

}  // namespace internal

/// The index of the first `byte` in `text`, or std::string_view::npos:
/// string_view::find(char).
[[nodiscard, gnu::always_inline]] constexpr std::size_t FindByte(std::string_view text,
                                                                 char byte) noexcept {
  const char* const at = text.data();
  std::size_t i = 0;
  // Whole blocks while none holds the byte; the one that does, and the
  // rest, byte by byte. The flag is made of every byte of a block, with
  // no exit inside it, so that the block is one compare.
  for (; text.size() - i >= internal::byteBlock; i += internal::byteBlock) {
    bool found = false;
    for (std::size_t j = 0; j < internal::byteBlock; ++j) found |= at[i + j] == byte;
    if (found) break;
  }
  for (; i < text.size(); ++i) {
    if (at[i] == byte) return i;
  }
  return std::string_view::npos;
}

/// Whether `a` and `b` hold the same bytes: string_view's ==.
[[nodiscard, gnu::always_inline]] constexpr bool SameBytes(std::string_view a,
                                                           std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; a.size() - i >= internal::byteBlock; i += internal::byteBlock) {
    bool differs = false;
    for (std::size_t j = 0; j < internal::byteBlock; ++j) differs |= a[i + j] != b[i + j];
    if (differs) return false;
  }
  for (; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

/// Whether `text` begins with `prefix`: string_view::starts_with.
[[nodiscard, gnu::always_inline]] constexpr bool StartsWith(std::string_view text,
                                                            std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && SameBytes(text.substr(0, prefix.size()), prefix);
}

static_assert(FindByte("", ':') == std::string_view::npos && FindByte("ecash:qq", ':') == 5 &&
              FindByte("0123456789abcdef0123456789abcdef:", ':') == 32 &&
              FindByte("0123456789abcdef0:23456789abcdef:", ':') == 17);
static_assert(SameBytes("", "") && SameBytes("ecash", "ecash") && !SameBytes("ecash", "ecasH") &&
              !SameBytes("ecash", "ecas") &&
              !SameBytes("0123456789abcdef0123456789abcdef", "0123456789abcdeF0123456789abcdef"));
static_assert(StartsWith("ecash:qq", "ecash") && StartsWith("ecash", "") &&
              !StartsWith("ecas", "ecash") && !StartsWith("ectest:qq", "ecash"));

}  // namespace morbex::platform
