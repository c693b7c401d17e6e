// The command's output: the memory a run writes its report into, handed
// out in blocks over regions, and the gathering write of many pieces,
// through a pipe that takes them a part at a time.
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>
#include <climits>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "morbex/cmd/morbex/output.hpp"
#include "support/support.hpp"

namespace {

using morbex::cmd::writeAll;
using morbex::cmd::internal::RunMemory;
using morbex::test::MemoryFile;

// Blocks taken one after another, from a first region of the estimate
// and, once it is used up, from further ones: each aligned to 8, each
// writable, none overlapping another, every byte kept until the end.
TEST(RunMemory, BlocksWithinAndBeyondTheEstimate) {
  struct Case {
    std::string Name;
    std::size_t Expected;
    std::vector<std::size_t> Takes;
  };
  constexpr std::size_t mib = std::size_t{1} << 20;
  const std::vector<Case> cases = {
      {"within the estimate", 100000, {24, 1, 32768, 7, 32768}},
      {"no estimate", 0, {1, 5000, 1, 70000}},
      {"beyond the estimate, small regions", 4096, {4000, 4000, 100000, 3, 300000}},
      {"mapped regions", 3 * mib, {mib, mib, mib, 2 * mib, 8, 5 * mib}},
      {"a block larger than all before", mib, {10, 9 * mib, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RunMemory memory(c.Expected);
    struct Taken {
      char* Data;
      std::size_t Size;
    };
    std::vector<Taken> taken;
    for (std::size_t i = 0; i < c.Takes.size(); ++i) {
      char* const data = memory.Take(c.Takes[i]);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 8, 0U);
      std::memset(data, static_cast<int>('a' + i), c.Takes[i]);
      taken.push_back({data, c.Takes[i]});
    }
    for (std::size_t i = 0; i < taken.size(); ++i) {
      SCOPED_TRACE(i);
      const Taken& t = taken[i];
      EXPECT_EQ(std::string(t.Data, t.Size), std::string(t.Size, static_cast<char>('a' + i)));
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_TRUE(t.Data >= taken[j].Data + taken[j].Size || taken[j].Data >= t.Data + t.Size);
      }
    }
  }
}

// Pieces, empty ones among them and more than one call takes, written
// in order to a file and to a pipe read while it fills: every byte once.
TEST(WriteAll, PiecesInOrder) {
  struct Case {
    std::string Name;
    std::vector<std::string> Pieces;
  };
  std::vector<std::string> many;
  for (std::size_t i = 0; i < 3 * IOV_MAX + 5; ++i) {
    many.push_back(i % 7 == 3 ? std::string() : std::to_string(i) + ",");
  }
  std::vector<std::string> large;
  for (std::size_t i = 0; i < 40; ++i) large.emplace_back(50000 + i, static_cast<char>('A' + i));
  const std::vector<Case> cases = {
      {"none", {}},
      {"empty ones only", {"", "", ""}},
      {"a few", {"{", "", "\n  \"a\": 1", "\n}\n"}},
      {"more than one call takes", many},
      {"more than a pipe holds", large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string want;
    for (const std::string& piece : c.Pieces) want += piece;
    const auto piecesOf = [&c] {
      std::vector<iovec> out;
      for (const std::string& piece : c.Pieces) {
        out.push_back({const_cast<char*>(piece.data()), piece.size()});
      }
      return out;
    };

    const MemoryFile file("morbex-pieces");
    auto pieces = piecesOf();
    EXPECT_EQ(writeAll(file.Fd(), pieces), 0);
    EXPECT_TRUE(file.Read() == want) << "the file differs";

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string got;
    std::thread reader([&got, fd = ends[0]] {
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    });
    pieces = piecesOf();
    EXPECT_EQ(writeAll(ends[1], pieces), 0);
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(got == want) << "the pipe's bytes differ";
  }
}

}  // namespace
