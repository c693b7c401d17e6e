// What the test programs and the fuzz targets share: byte strings written
// and read as hexadecimal, counting payloads, address texts made by the
// encoders, and memory files that capture what a run of the command writes.
#pragma once

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/legacy/legacy.hpp"

namespace morbex::test {

using Bytes = std::vector<std::uint8_t>;

/// The `size` bytes first, first + 1, ... (modulo 256).
inline Bytes Counting(std::size_t size, std::uint8_t first) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

/// The bytes of `hex`, two digits of either case each; a digit left over at
/// the end is ignored. Test data are trusted: a pair that is no hexadecimal
/// number reads as 0.
inline Bytes FromHex(std::string_view hex) {
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  Bytes out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  }
  return out;
}

/// `bytes` as lower-case hexadecimal digits, `before` written before each
/// byte (" " gives " 0a ff").
inline std::string ToHex(std::span<const std::uint8_t> bytes, std::string_view before = {}) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * (2 + before.size()));
  for (const std::uint8_t b : bytes) {
    out.append(before);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
  return out;
}

/// The CashAddr text of {prefix, type, payload}, which must encode.
inline std::string CashText(std::string_view prefix, std::uint8_t type, const Bytes& payload) {
  return cashaddress::Encode({std::string(prefix), type, payload}).value();
}

/// The Base58Check text of {version, payload}.
inline std::string LegacyText(std::uint8_t version, const Bytes& payload) {
  return legacy::Encode({version, payload}).value();
}

/// `text` with the ASCII letters a to z in upper case, as CashAddr writes
/// its upper-case form.
inline std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

/// An anonymous file in memory that a run writes into (as a regular file
/// is written) and that is read back whole. A failed system call throws
/// std::system_error: gtest reports it as a failure, a fuzz target stops.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ < 0) fail("memfd_create");
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { ::close(fd_); }

  [[nodiscard]] int Fd() const { return fd_; }

  /// Empties the file for the next run.
  void Clear() const {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) fail("ftruncate");
  }

  /// All that was written, wherever the file offset stands.
  [[nodiscard]] std::string Read() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail("fstat");
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n =
          ::pread(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail("pread");
      done += static_cast<std::size_t>(n);
    }
    return text;
  }

 private:
  [[noreturn]] static void fail(const char* call) {
    throw std::system_error(errno, std::generic_category(), call);
  }

  int fd_;
};

}  // namespace morbex::test
