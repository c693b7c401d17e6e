#include "morbex/cmd/morbex/output.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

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

}  // namespace morbex::cmd
