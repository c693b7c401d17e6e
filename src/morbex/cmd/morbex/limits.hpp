// What a run needs of memory, and whether the limits in force leave a
// threaded run room for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace morbex::cmd::internal {

/// The memory a run of `args` on `threads` threads is expected to need: a
/// sort record per argument (and its scratch, serially), a member per
/// argument that may convert, and a block per thread that its last member
/// leaves partly empty. An estimate, not a bound: memory beyond it comes
/// in a further region.
[[nodiscard]] std::size_t memoryEstimate(std::span<const std::string_view> args,
                                         std::size_t threads);

/// Whether a run of `args` on `threads` threads with stacks of
/// `stackSize` bytes has room under the limits in force: the data limit
/// (RLIMIT_DATA) less the data the process maps now, and the memory limit
/// of each cgroup the process is in, up to the root, less what the cgroup
/// uses now (memory.max and memory.current; memory.limit_in_bytes and
/// memory.usage_in_bytes of the version 1 controller). Room means twice
/// the estimate and what the threads add, with some to spare: a threaded
/// run that fails under a data limit is run again serially, but a cgroup
/// that runs out ends the process, so threads run only far from a limit.
[[nodiscard]] bool threadsHaveRoom(std::span<const std::string_view> args, std::size_t threads,
                                   std::size_t stackSize);

/// The room the memory limits of the cgroups that `cgroups` names (the
/// text of /proc/self/cgroup) leave, with the hierarchies mounted under
/// `mounts` (/sys/fs/cgroup): version 2 there, the memory controller of
/// version 1 in its folder `memory`. For each cgroup and each above it up
/// to the root, its limit less its use; the least of them, or UINT64_MAX
/// when none has a limit or the files cannot be read.
[[nodiscard]] std::uint64_t cgroupRoom(std::string_view cgroups, std::string_view mounts);

}  // namespace morbex::cmd::internal
