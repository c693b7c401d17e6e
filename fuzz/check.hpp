// What the fuzz targets share: the failure report and the case and
// code-point helpers used to state their properties.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "morbex/error.hpp"
#include "morbex/platform/unicode.hpp"
#include "support/support.hpp"

namespace morbex::fuzz {

/// Reports a broken property and aborts, so that libFuzzer (or the replay
/// main) keeps the input and fails.
[[noreturn]] inline void Fault(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "property violated: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  std::fflush(stderr);
  std::abort();
}

/// Aborts with `what` unless `condition` holds.
inline void Check(bool condition, std::string_view what) {
  if (!condition) Fault(what);
}

/// Aborts with `what` and `detail` unless `condition` holds. `detail` is a
/// text, or a callable that makes it, called only on failure (the targets
/// run millions of times; their reports are built only when one fails).
template <typename Detail>
void Check(bool condition, std::string_view what, Detail&& detail) {
  if (condition) return;
  if constexpr (std::is_invocable_v<Detail>) {
    Fault(what, std::string(detail()));
  } else {
    Fault(what, std::string_view(detail));
  }
}

/// `text` with every byte outside printable ASCII written as \xNN, for
/// failure reports.
inline std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out.push_back(c);
    } else {
      constexpr std::string_view hex = "0123456789abcdef";
      out.append("\\x").push_back(hex[b >> 4]);
      out.push_back(hex[b & 0xF]);
    }
  }
  return out;
}

/// `bytes` in hexadecimal, each byte after a space, for failure reports.
inline std::string HexBytes(std::span<const std::uint8_t> bytes) { return test::ToHex(bytes, " "); }

/// A record with a named text (a prefix, a network), a type number and a
/// payload, for failure reports: `name "text", type 1, payload 0a ff`.
inline std::string DescribeRecord(std::string_view name, std::string_view text, unsigned type,
                                  std::span<const std::uint8_t> payload) {
  std::string out(name);
  out.append(" \"").append(Printable(text)).append("\", type ").append(std::to_string(type));
  return out.append(", payload").append(HexBytes(payload));
}

/// The CashAddr payload sizes in bytes, for stating properties.
inline constexpr std::array<std::size_t, 8> payloadSizes{20, 24, 28, 32, 40, 48, 56, 64};

/// The value of `result` written by `describe`, or its error message.
template <typename T, typename Describe>
std::string DescribeResult(const Result<T>& result, Describe describe) {
  if (!result) {
    std::string out = "error \"";
    out.append(result.error().Message).push_back('"');
    return out;
  }
  return describe(*result);
}

/// `text` quoted, for failure reports.
inline std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out.append(Printable(text)).push_back('"');
  return out;
}

/// Applies `map` code point by code point; a byte that is not valid UTF-8
/// becomes U+FFFD first, as the case mappings of the CashAddr text do.
template <typename Map>
std::string MapCodePoints(std::string_view text, Map map) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    pos += cp.Size;
    platform::AppendUtf8(out, map(cp.Value));
  }
  return out;
}

/// The Unicode simple lower-case form of `text`.
inline std::string Lower(std::string_view text) {
  return MapCodePoints(text, [](char32_t cp) { return platform::SimpleLower(cp); });
}

/// The Unicode simple upper-case form of `text`.
inline std::string Upper(std::string_view text) {
  return MapCodePoints(text, [](char32_t cp) { return platform::SimpleUpper(cp); });
}

}  // namespace morbex::fuzz
