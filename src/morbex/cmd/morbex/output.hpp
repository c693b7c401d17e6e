// Writing the command's streams whatever kind of descriptor they are, and
// the memory a run writes its report into.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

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

/// writeAll of the pieces one after another, gathered by writev, as many
/// in a call as the system takes. The pieces are consumed: on return their
/// entries no longer describe the text.
[[nodiscard]] int writeAll(int fd, std::span<iovec> pieces) noexcept;

namespace internal {

/// Faults in, for writing, the pages that [data, data + size) reaches,
/// their contents left as they are: one call instead of a fault a page.
/// Only a help: where the kernel lacks the call, the writes fault them in.
void faultIn(void* data, std::size_t size) noexcept;

/// Memory for one run's sort records and report, handed out in blocks
/// from a few large regions and freed all at once. A region of 2 MiB or
/// more is aligned to 2 MiB and offered huge pages (MADV_HUGEPAGE), so
/// that writing it takes a few faults rather than one per 4 KiB; its tail
/// after the last whole huge page stays on small pages. Without `ahead`
/// (the serial run), a region of 512 KiB or more takes a whole huge page. Nothing is touched
/// before it is handed out, so the memory resident is about what is used,
/// and an estimate that is too large costs only address space. Take may
/// be called from several threads at once.
///
/// Threads that write side by side meet at each new huge page: each that
/// touches it before it is there has the kernel clear 2 MiB for it, and
/// all but one are thrown away (measured: a quarter of a threaded run's
/// time). With `ahead`, the huge pages of a block are faulted in by the
/// thread that takes it before any other can write there, and once the
/// blocks have reached the second half of a page, the next one meanwhile,
/// so that the writers seldom find a page missing; that page may go
/// unused, 2 MiB at most.
class RunMemory {
 public:
  /// The first region of `expected` bytes, made at the first Take.
  explicit RunMemory(std::size_t expected, bool ahead = false) : next_(expected), ahead_(ahead) {}
  ~RunMemory();
  RunMemory(const RunMemory&) = delete;
  RunMemory& operator=(const RunMemory&) = delete;
  RunMemory(RunMemory&&) = delete;
  RunMemory& operator=(RunMemory&&) = delete;

  /// Makes the first region now, on the calling thread, unless there is
  /// one. Throws std::bad_alloc when there is no memory for it.
  void MakeFirstRegion() {
    if (regions_.empty()) addRegion(std::exchange(next_, 0));
  }

  /// `size` bytes aligned to 8, left uninitialised. When the region in use
  /// has not that much left, a new one follows, at least as large as all
  /// before it, so that an estimate too small costs a few regions at most.
  /// Throws std::bad_alloc when there is no memory for it.
  [[nodiscard]] char* Take(std::size_t size);

 private:
  struct Region {
    char* Data;
    std::size_t Size;
    std::size_t Huge;  // the bytes of its whole huge pages, from Data on
  };

  void addRegion(std::size_t size);

  std::mutex mutex_;
  std::vector<Region> regions_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
  std::size_t faulted_ = 0;  // the bytes of the last region's huge pages faulted in
  std::size_t total_ = 0;    // the bytes of all regions
  std::size_t next_;         // the size of the next region
  bool ahead_;
};

}  // namespace internal

}  // namespace morbex::cmd
