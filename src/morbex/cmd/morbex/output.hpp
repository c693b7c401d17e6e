// Writing the command's streams whatever kind of descriptor they are.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace morbex::cmd {

/// The line that ends a run that ran out of memory, on standard error.
inline constexpr std::string_view outOfMemoryLine = "morbex: out of memory\n";

/// Writes all of `text` to `fd`, continuing after partial writes and
/// interrupted calls. A descriptor in non-blocking mode that is full
/// (EAGAIN) is waited for until it takes more, so a slow reader of a
/// non-blocking pipe still gets every byte. Returns 0, or the errno of the
/// first real failure (EPIPE when the broken-pipe signal is ignored,
/// ENOSPC, EBADF, EIO, ...). Allocates nothing, so it can report that
/// memory ran out.
[[nodiscard]] int writeAll(int fd, std::string_view text) noexcept;

/// Offers huge pages to the aligned 2 MiB ranges within the room reserved
/// for `buffer`: only advice, which a kernel without them ignores.
void adviseHugePages(std::string& buffer) noexcept;

/// Raw memory of a size known beforehand, for the report: left
/// uninitialised, since every byte is written once. A large one is a mapping
/// of its own, aligned to 2 MiB and offered huge pages (MADV_HUGEPAGE), so
/// that writing it takes a few faults rather than one per 4 KiB; the
/// unaligned tail stays on small pages, so the memory resident is what is
/// written. Throws std::bad_alloc when there is no memory for it.
class OutputBuffer {
 public:
  explicit OutputBuffer(std::size_t size);
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  OutputBuffer(OutputBuffer&&) = delete;
  OutputBuffer& operator=(OutputBuffer&&) = delete;

  [[nodiscard]] char* data() const { return data_; }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> owned_;  // NOLINT(*-avoid-c-arrays): a small one, from new
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // the mapping's length, 0 for memory from new
};

}  // namespace morbex::cmd
