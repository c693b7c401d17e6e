// The delivery of a run once all is written: the error lines in argument
// order, then the report by one gathering write.
#pragma once

#include <sys/uio.h>

#include <span>
#include <vector>

#include "morbex/cmd/morbex/member_writer.hpp"

namespace morbex::cmd::internal {

/// Writes the error lines that `writers` hold, in argument order, to
/// `errFd`; then to `outFd` the report around `members` (the pieces of
/// each key range, the ranges in key order, as MemberWriter::Write gave
/// them) and the empty line after it. Returns the exit status: 0, or 1 when
/// the report could not be written (with the line that says why). Throws
/// std::bad_alloc, before anything is written, when memory runs out.
[[nodiscard]] int deliver(std::span<const MemberWriter> writers,
                          std::span<std::vector<iovec>> members, int outFd, int errFd);

}  // namespace morbex::cmd::internal
