#include "morbex/cmd/morbex/output.hpp"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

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

}  // namespace

int writeAll(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    if (const int err = awaitWritable(fd); err != 0) return err;
  }
  return 0;
}

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;
constexpr std::size_t smallPage = 4096;

// The bytes from `data` up to the next multiple of 2 MiB.
std::size_t toHugePage(const char* data) {
  return (hugePage - std::bit_cast<std::uintptr_t>(data) % hugePage) % hugePage;
}

}  // namespace

void adviseHugePages(std::string& buffer) noexcept {
  char* const data = buffer.data();
  const std::size_t head = toHugePage(data);
  if (head >= buffer.capacity()) return;
  const std::size_t length = (buffer.capacity() - head) / hugePage * hugePage;
  if (length != 0) (void)::madvise(data + head, length, MADV_HUGEPAGE);
}

OutputBuffer::OutputBuffer(std::size_t size) : size_(size) {
  if (size < hugePage) {
    owned_ = std::make_unique_for_overwrite<char[]>(size == 0 ? 1 : size);  // NOLINT(*-c-arrays)
    data_ = owned_.get();
    return;
  }
  // Mapped with a huge page's room to spare, then trimmed to the aligned
  // part: the kernel gives huge pages only to aligned ranges.
  const std::size_t length = (size + smallPage - 1) / smallPage * smallPage;
  void* const got = ::mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (got == MAP_FAILED) throw std::bad_alloc();
  char* const base = static_cast<char*>(got);
  const std::size_t head = toHugePage(base);
  if (head != 0) (void)::munmap(base, head);
  if (hugePage - head != 0) (void)::munmap(base + head + length, hugePage - head);
  data_ = base + head;
  mapped_ = length;
  // Only advice: without transparent huge pages the buffer works the same.
  (void)::madvise(data_, mapped_, MADV_HUGEPAGE);
}

OutputBuffer::~OutputBuffer() {
  if (mapped_ != 0) (void)::munmap(data_, mapped_);
}

}  // namespace morbex::cmd
