// Writing the command's streams whatever kind of descriptor they are.
#pragma once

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

}  // namespace morbex::cmd
