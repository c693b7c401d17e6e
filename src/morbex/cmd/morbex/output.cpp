#include "morbex/cmd/morbex/output.hpp"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <climits>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>

namespace morbex::cmd {

namespace {

// Waits until `fd` can take more bytes. Returns 0, or the errno of a failed
// poll. An error or hang-up condition also ends the wait: the next write
// then reports it (EPIPE, EBADF, ...) as it would have without the wait.
int awaitWritable(int fd) noexcept {
  pollfd entry{fd, POLLOUT, 0};
  while (::poll(&entry, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// What a write that wrote nothing means: EIO when it returned 0, 0 when
// the call is to be made again (interrupted, or a full descriptor that has
// room now), the errno of a real failure.
int afterShortWrite(int fd, ssize_t n) noexcept {
  if (n == 0) return EIO;
  if (errno == EINTR) return 0;
  if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
  return awaitWritable(fd);
}

}  // namespace

int writeAll(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (const int err = afterShortWrite(fd, n); err != 0) {
      return err;
    }
  }
  return 0;
}

int writeAll(int fd, std::span<iovec> pieces) noexcept {
  while (true) {
    while (!pieces.empty() && pieces.front().iov_len == 0) pieces = pieces.subspan(1);
    if (pieces.empty()) return 0;
    const auto count = static_cast<int>(std::min<std::size_t>(pieces.size(), IOV_MAX));
    const ssize_t n = ::writev(fd, pieces.data(), count);
    if (n <= 0) {
      if (const int err = afterShortWrite(fd, n); err != 0) return err;
      continue;
    }
    // What was written, from the front.
    auto written = static_cast<std::size_t>(n);
    for (iovec& piece : pieces) {
      const std::size_t part = std::min(written, piece.iov_len);
      piece.iov_base = static_cast<char*>(piece.iov_base) + part;
      piece.iov_len -= part;
      written -= part;
      if (written == 0) break;
    }
  }
}

namespace internal {

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

// The smallest region that a serial run rounds up to a huge page.
constexpr std::size_t minHugeRegion = hugePage / 4;

// No region is smaller, so that a short run takes one.
constexpr std::size_t smallestRegion = 4096;

}  // namespace

void faultIn(void* data, std::size_t size) noexcept {
#ifdef MADV_POPULATE_WRITE
  if (size == 0) return;
  // madvise takes whole pages, from the one that holds the first byte.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t into = std::bit_cast<std::uintptr_t>(data) % page;
  (void)::madvise(static_cast<char*>(data) - into, into + size, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

RunMemory::~RunMemory() {
  for (const Region& r : regions_) {
    if (r.Huge != 0) {
      ::operator delete (r.Data, std::align_val_t{hugePage});
    } else {
      ::operator delete(r.Data);
    }
  }
}

void RunMemory::addRegion(std::size_t size) {
  size = std::max(size, smallestRegion);
  // A serial run's region of a quarter of a huge page or more takes a whole
  // one: a few faults instead of one per 4 KiB. That covers the batches
  // xargs cuts (about 2,850 addresses, 1 MiB of report), which took 15%
  // less time so, their faults 388 down to 154. Threads meet at the pages
  // they share, where it cost 9%.
  if (!ahead_ && size >= minHugeRegion && size < hugePage) size = hugePage;
  regions_.reserve(regions_.size() + 1);
  Region r{nullptr, size, 0};
  // From the allocator, which maps a large block of its own (untouched
  // until written) and, in a process that calls Run again and again,
  // may give back memory it had before instead of new pages to clear.
  // Aligned to 2 MiB: the kernel gives huge pages only to aligned ranges.
  if (size >= hugePage) {
    r.Data = static_cast<char*>(::operator new (size, std::align_val_t{hugePage}));
    r.Huge = size / hugePage * hugePage;
    // Only advice: without transparent huge pages the memory works the
    // same.
    (void)::madvise(r.Data, r.Huge, MADV_HUGEPAGE);
  } else {
    r.Data = static_cast<char*>(::operator new(size));
  }
  regions_.push_back(r);
  total_ += r.Size;
  free_ = r.Data;
  left_ = r.Size;
  faulted_ = 0;
}

char* RunMemory::Take(std::size_t size) {
  size = (size + 7) / 8 * 8;
  std::unique_lock lock(mutex_);
  if (left_ < size) {
    addRegion(std::max({size, next_, total_}));
    next_ = 0;
  }
  char* const taken = free_;
  free_ += size;
  left_ -= size;
  if (!ahead_) return taken;
  // The huge pages the block reaches into, then, once the block ends in
  // the second half of its page, the next one.
  const Region& r = regions_.back();
  const auto end = static_cast<std::size_t>(free_ - r.Data);
  const auto pagesTo = [&r](std::size_t offset) {
    return std::min(r.Huge, (offset + hugePage - 1) / hugePage * hugePage);
  };
  const std::size_t reached = pagesTo(end);
  if (reached > faulted_) {
    faultIn(r.Data + faulted_, reached - faulted_);
    faulted_ = reached;
  }
  const std::size_t next = pagesTo(end + hugePage / 2);
  if (next > faulted_) {
    char* const from = r.Data + faulted_;
    const std::size_t length = next - faulted_;
    faulted_ = next;
    lock.unlock();
    faultIn(from, length);
  }
  return taken;
}

}  // namespace internal

}  // namespace morbex::cmd
