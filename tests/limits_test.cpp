// The room that cgroups' memory limits leave a run, read from a tree of
// files laid out as the kernel mounts the two versions of the controller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "morbex/cmd/morbex/limits.hpp"

namespace {

using morbex::cmd::internal::cgroupRoom;

// The room expected where no limit applies. Being the largest value of the type, it cannot be
// mistaken for a small remainder.
constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t mib = std::uint64_t{1} << 20;

// A folder of its own for one test, removed with it.
class Mounts {
 public:
  // The process id keeps test programs running at the same time apart. Within one process the path
  // is the same for each object, so two must not be alive together: the second would delete the
  // first one's files.
  Mounts()
      : root_(std::filesystem::temp_directory_path() /
              ("morbex-cgroups-" + std::to_string(::getpid()))) {
    // Clears what an aborted run with the same id may have left. The folder itself is not made
    // here, so a case without files is read from a root that does not exist.
    std::filesystem::remove_all(root_);
  }
  ~Mounts() { std::filesystem::remove_all(root_); }
  // A copy would delete the folder when destroyed, while the original still needed it.
  Mounts(const Mounts&) = delete;
  Mounts& operator=(const Mounts&) = delete;

  void Write(const std::string& file, const std::string& text) const {
    const std::filesystem::path path = root_ / file;
    // An ofstream makes no folders, so the parents come first. The stream below is a temporary,
    // closed at the end of its statement, so the text is in the file before cgroupRoom reads it.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  [[nodiscard]] std::string Path() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

TEST(CgroupRoom, LimitsLessUseUpToTheRoot) {
  struct RoomCase {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Files;
    std::string Cgroups;  // as /proc/self/cgroup gives it
    std::uint64_t Room;
  };
  // 2^63 - 4096, a limit that has to count as none even where no usage file stands beside it.
  const std::string v1Max = "9223372036854771712\n";
  // Room is limit less use, and the least on the way to the root wins: a/b has 100 - 30 = 70 MiB,
  // its parent 50 - 45 = 5, so the answer is 5. Use above the limit gives 0, not a wrapped
  // unsigned difference. The controller's name must match whole, so "memoryx" is passed over.
  const std::vector<RoomCase> cases = {
      {"version 2, no files", {}, "0::/a/b\n", none},
      {"version 2, the cgroup's own limit",
       {{"a/b/memory.max", "104857600\n"}, {"a/b/memory.current", "31457280\n"}},
       "0::/a/b\n",
       70 * mib},
      {"version 2, a parent with less room",
       {{"a/b/memory.max", "104857600\n"},
        {"a/b/memory.current", "31457280\n"},
        {"a/memory.max", "52428800\n"},
        {"a/memory.current", "47185920\n"}},
       "0::/a/b\n",
       5 * mib},
      {"version 2, no limit",
       {{"a/memory.max", "max\n"}, {"a/memory.current", "1\n"}},
       "0::/a\n",
       none},
      {"version 2, more used than the limit",
       {{"a/memory.max", "1048576\n"}, {"a/memory.current", "2097152\n"}},
       "0::/a\n",
       0},
      {"version 2, the use unreadable: no room", {{"a/memory.max", "1048576\n"}}, "0::/a\n", 0},
      {"version 1, the memory controller alone",
       {{"memory/x/memory.limit_in_bytes", "209715200\n"},
        {"memory/x/memory.usage_in_bytes", "52428800\n"},
        {"memory/memory.limit_in_bytes", v1Max},
        {"memory/memory.usage_in_bytes", "1\n"}},
       "12:pids:/x\n4:memory:/x\n1:cpu:/x\n",
       150 * mib},
      {"version 1, the controller among others",
       {{"memory/y/memory.limit_in_bytes", "10485760\n"},
        {"memory/y/memory.usage_in_bytes", "0\n"}},
       "3:cpu,memory,pids:/y\n",
       10 * mib},
      {"version 1, no limit", {{"memory/memory.limit_in_bytes", v1Max}}, "4:memory:/\n", none},
      {"version 1, a controller of another name",
       {{"memory/z/memory.limit_in_bytes", "1\n"}},
       "4:memoryx:/z\n",
       none},
      {"both versions: the less room",
       {{"memory/x/memory.limit_in_bytes", "209715200\n"},
        {"memory/x/memory.usage_in_bytes", "0\n"},
        {"u/memory.max", "104857600\n"},
        {"u/memory.current", "0\n"}},
       "4:memory:/x\n0::/u",
       100 * mib},
      {"lines that are no cgroup", {}, "\nno colon\n4:memory\n", none},
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Made anew for each case, so the files of one are gone before the next is laid out.
    const Mounts mounts;
    for (const auto& [file, text] : c.Files) mounts.Write(file, text);
    EXPECT_EQ(cgroupRoom(c.Cgroups, mounts.Path()), c.Room);
  }
}

}  // namespace
