// The member writer of a run: each key of a range decoded and converted
// once, in key order, and its member written straight into the run's
// memory, or its error line kept with its arguments' places.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/address/internal.hpp"
#include "morbex/cmd/morbex/order.hpp"
#include "morbex/cmd/morbex/output.hpp"
#include "morbex/error.hpp"

namespace morbex::cmd::internal {

/// The report's memory comes in blocks of this size: large enough that the
/// pieces of a report of megabytes go out in one gathering write, small
/// enough that the part of each writer's last block left empty is little.
inline constexpr std::size_t memberBlockSize = std::size_t{32} << 10;

/// An argument that failed: its error line, at `Offset` in the lines of
/// the writer that wrote it.
struct Failure {
  std::size_t Offset;
  std::size_t Size;
  std::uint32_t Arg;
};

/// What one thread writes: the members of the key ranges it takes, into
/// blocks of the run's memory, and the error lines of their failing
/// arguments. Its scratch memory is made with it, before the threads
/// start, so that they seldom allocate.
class MemberWriter {
 public:
  MemberWriter(RunMemory& memory, std::size_t slices);

  /// The members of range `r` of `sorted`, in key order, each with the
  /// report's separator before it: a key converted once, an accepted
  /// repeat left out, a failing one given its line again at each of its
  /// arguments. Their text goes to `pieces`, as few as the blocks allow.
  void Write(const SortedSlices& sorted, std::size_t r, const KeyOrder& order,
             std::vector<iovec>& pieces);

  [[nodiscard]] const std::string& Lines() const { return lines_; }
  [[nodiscard]] std::span<const Failure> Failures() const { return failures_; }

 private:
  std::optional<Failure> convert(std::string_view key, std::uint32_t index);
  Failure fail(std::string_view what, std::string_view key, std::uint32_t index,
               const Error& error);
  char* room(std::size_t size);
  void commit(char* end);

  RunMemory* memory_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::vector<iovec>* pieces_ = nullptr;
  address::internal::Storage storage_;
  std::string forms_;
  std::string lines_;
  std::vector<Failure> failures_;
  std::vector<std::span<const SortKey>> runs_;
  std::vector<MergeCursor> heap_;
};

}  // namespace morbex::cmd::internal
