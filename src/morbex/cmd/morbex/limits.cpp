#include "morbex/cmd/morbex/limits.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "morbex/cmd/common/internal.hpp"
#include "morbex/cmd/common/report.hpp"
#include "morbex/cmd/morbex/member_writer.hpp"
#include "morbex/cmd/morbex/order.hpp"

namespace morbex::cmd::internal {

namespace {

// An estimate of the bytes of the forms of an address: at most this many
// per byte of its text and its terminating NUL (about 6.1 for a 20-byte
// hash, fewer for longer ones).
constexpr std::size_t formsPerTextByte = 7;

// No text shorter than this converts: the payloads CashAddr holds have 20
// bytes or more, so a legacy text decodes to at least 25 bytes, which take
// at least 25 symbols (a leading "1" stands for one byte, any other symbol
// for less), and a CashAddr text without its prefix has 42 symbols or
// more. Such arguments add nothing to the estimate of the report.
constexpr std::size_t shortestConverted = 25;

// What a thread adds besides its stack, at most: its malloc heap's first
// part and its writer's scratch and lines.
constexpr std::size_t perThread = std::size_t{1} << 20;

// What a run may take beyond its estimate and its threads: the alignment
// of its regions to huge pages and the huge page faulted in ahead.
constexpr std::size_t spare = std::size_t{8} << 20;

// A limit this large stands for none: version 1 of the memory controller
// writes "no limit" as the largest multiple of the page size.
constexpr std::uint64_t unlimited = std::uint64_t{1} << 62;

// The first `buffer.size()` bytes of the file at `path`, or nothing when it
// cannot be read. Allocates nothing.
template <std::size_t N>
std::optional<std::string_view> readFile(const char* path, std::array<char, N>& buffer) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);  // NOLINT(*-pro-type-vararg): no mode
  if (fd < 0) return std::nullopt;
  std::size_t size = 0;
  while (size < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + size, buffer.size() - size);
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  (void)::close(fd);
  return std::string_view(buffer.data(), size);
}

// The number that `text` begins with, or nothing ("max", a missing file).
std::optional<std::uint64_t> numberIn(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, err] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (err != std::errc{} || end == text->data()) return std::nullopt;
  return value;
}

// A cgroup's hierarchy: where under the mount point it lies, and the
// files of its memory limit and use.
struct Hierarchy {
  std::string_view Under;
  std::string_view LimitFile;
  std::string_view UsageFile;
};
constexpr Hierarchy version2{"", "memory.max", "memory.current"};
constexpr Hierarchy version1{"/memory", "memory.limit_in_bytes", "memory.usage_in_bytes"};

// The room left under the memory limit of the cgroup `path` of
// `hierarchy`, mounted under `mounts`, and of each cgroup above it: the
// least of their limits less their use. A cgroup without the files (the
// root, or one outside the process's view) has no limit of its own.
std::uint64_t roomIn(std::string_view mounts, const Hierarchy& hierarchy, std::string_view path) {
  std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
  std::array<char, 4096> name{};
  std::array<char, 32> text{};
  const auto read = [&](std::string_view file) {
    const std::array<std::string_view, 5> parts = {mounts, hierarchy.Under, path, "/", file};
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    if (size >= name.size()) return std::optional<std::uint64_t>();
    char* end = name.data();
    for (const std::string_view part : parts) end = std::ranges::copy(part, end).out;
    *end = '\0';
    return numberIn(readFile(name.data(), text));
  };
  while (true) {
    const auto limit = read(hierarchy.LimitFile);
    if (limit && *limit < unlimited) {
      room = std::min(room, *limit - std::min(*limit, read(hierarchy.UsageFile).value_or(*limit)));
    }
    if (path.empty() || path == "/") return room;
    path = path.substr(0, path.rfind('/'));
  }
}

// Whether the comma-separated list `controllers` holds `name`.
bool holds(std::string_view controllers, std::string_view name) {
  while (!controllers.empty()) {
    const std::string_view item = controllers.substr(0, controllers.find(','));
    if (item == name) return true;
    controllers.remove_prefix(std::min(controllers.size(), item.size() + 1));
  }
  return false;
}

// The text of a small file: /proc/self/cgroup.
using CgroupLines = std::array<char, 8192>;

// The room left under RLIMIT_DATA: its limit less the data and stack the
// process maps now (/proc/self/statm); none when that cannot be read.
std::uint64_t dataRoom() {
  rlimit data{};
  if (::getrlimit(RLIMIT_DATA, &data) != 0 || data.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  std::array<char, 256> text{};
  const auto statm = readFile("/proc/self/statm", text);
  if (!statm) return 0;
  // size resident shared text lib data dt, in pages
  std::string_view rest = *statm;
  for (int field = 0; field < 5 && !rest.empty(); ++field) {
    rest.remove_prefix(std::min(rest.size(), rest.find(' ') + 1));
  }
  const auto pages = numberIn(rest);
  if (!pages) return 0;
  const std::uint64_t used = *pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return data.rlim_cur - std::min<std::uint64_t>(data.rlim_cur, used);
}

}  // namespace

std::uint64_t cgroupRoom(std::string_view cgroups, std::string_view mounts) {
  std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
  while (!cgroups.empty()) {
    const std::string_view line = cgroups.substr(0, cgroups.find('\n'));
    cgroups.remove_prefix(std::min(cgroups.size(), line.size() + 1));
    // "hierarchy:controllers:path"; no controllers in version 2
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (controllers.empty()) {
      room = std::min(room, roomIn(mounts, version2, path));
    } else if (holds(controllers, "memory")) {
      room = std::min(room, roomIn(mounts, version1, path));
    }
  }
  return room;
}

std::size_t memoryEstimate(std::span<const std::string_view> args, std::size_t threads) {
  using common::internal::maxFormsSize;
  using common::internal::memberBound;
  std::size_t bytes = args.size() * sortRoomPerArg(threads == 1) + threads * memberBlockSize;
  for (const std::string_view arg : args) {
    if (arg.size() < shortestConverted) continue;
    const std::size_t forms = std::min(maxFormsSize, formsPerTextByte * (arg.size() + 1));
    bytes += common::internal::memberSeparator.size() + memberBound(0, forms, false) + arg.size();
  }
  return bytes;
}

bool threadsHaveRoom(std::span<const std::string_view> args, std::size_t threads,
                     std::size_t stackSize) {
  const std::uint64_t need =
      std::uint64_t{2} * memoryEstimate(args, threads) + threads * (stackSize + perThread) + spare;
  if (need > dataRoom()) return false;
  // Without /proc, no cgroup can be seen: as without one.
  CgroupLines text{};
  const auto cgroups = readFile("/proc/self/cgroup", text);
  return !cgroups || need <= cgroupRoom(*cgroups, "/sys/fs/cgroup");
}

}  // namespace morbex::cmd::internal
