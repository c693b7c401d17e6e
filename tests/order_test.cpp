// The order of the command's report: records that compare by the keys of
// the arguments they index, and sorted runs of them visited as one
// sequence in which repeats of a key meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/cmd/morbex/order.hpp"

namespace {

using morbex::cmd::internal::inKeyOrder;
using morbex::cmd::internal::KeyOrder;
using morbex::cmd::internal::MergeCursor;
using morbex::cmd::internal::sortByRadix;
using morbex::cmd::internal::SortKey;
using morbex::cmd::internal::sortKeyOf;
using morbex::cmd::internal::sortStable;

// The records of `args`, in argument order.
std::vector<SortKey> recordsOf(std::span<const std::string_view> args) {
  std::vector<SortKey> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    out.push_back(sortKeyOf(args[i], static_cast<std::uint32_t>(i)));
  }
  return out;
}

// The order of the report: the keys' unsigned bytes, a key before its
// extensions, whether the keys differ within their first sixteen bytes
// (the heads) or after them.
TEST(KeyOrder, UnsignedBytesAndExtensions) {
  struct Case {
    std::string Less;
    std::string Greater;
  };
  const std::string sixteen = "0123456789abcdef";
  const std::vector<Case> cases = {
      {"", "a"},
      {"a", "b"},
      {"a", "a\x01"},
      {"a", std::string("a\0", 2)},  // not equal to its head, which pads with zeros
      {std::string("a\0", 2), std::string("a\0\0", 3)},
      {"\x7f", "\x80"},  // unsigned bytes
      {"1BoatSLRHtKNngkdXEeobR76b53LETtpyT", "bitcoincash:q"},
      {sixteen, sixteen + "0"},
      {sixteen + "a", sixteen + "b"},
      {sixteen + std::string(1, '\0'), sixteen + "\xff"},
      {"0123456789abcdee" + std::string(8, 'z'), sixteen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Less + " < " + c.Greater);
    const std::vector<std::string_view> args = {c.Less, c.Greater, c.Less};
    const KeyOrder order(args);
    const std::vector<SortKey> k = recordsOf(args);
    EXPECT_TRUE(order(k[0], k[1]));
    EXPECT_FALSE(order(k[1], k[0]));
    EXPECT_FALSE(order(k[0], k[2]));
    EXPECT_FALSE(order.Equal(k[0], k[1]));
    EXPECT_TRUE(order.Equal(k[0], k[2]));
    EXPECT_EQ(order.Key(k[1]), c.Greater);
  }
}

// Arguments cut into runs, each sorted: the visit gives every argument
// once, in key order whatever the cut, repeats side by side.
TEST(KeyOrder, RunsVisitedInKeyOrder) {
  struct Case {
    std::string Name;
    std::vector<std::string_view> Args;
    std::vector<std::size_t> Cuts;  // where each run after the first begins
  };
  const std::vector<std::string_view> mixed = {
      "ecash:q", "1Boat", "b", "ecash:q", "", "bitcoincash:q", "1Boat", "a", "b", "ecash:p",
  };
  const std::vector<Case> cases = {
      {"no argument", {}, {}},
      {"one run", mixed, {}},
      {"two runs", mixed, {5}},
      {"runs of one", mixed, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"empty runs between", mixed, {0, 3, 3, 10}},
      {"one key throughout", {"x", "x", "x", "x"}, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const KeyOrder order(c.Args);
    std::vector<SortKey> records = recordsOf(c.Args);
    std::vector<std::size_t> bounds = {0};
    bounds.insert(bounds.end(), c.Cuts.begin(), c.Cuts.end());
    bounds.push_back(records.size());
    std::vector<std::span<const SortKey>> runs;
    for (std::size_t r = 0; r + 1 < bounds.size(); ++r) {
      const auto run = std::span(records).subspan(bounds[r], bounds[r + 1] - bounds[r]);
      std::ranges::sort(run, order);
      runs.push_back(run);
    }
    std::vector<MergeCursor> heap;
    std::vector<std::string_view> got;
    std::vector<std::uint32_t> indices;
    inKeyOrder(runs, order, heap, [&](const SortKey& k) {
      got.push_back(order.Key(k));
      indices.push_back(k.Index);
    });
    std::vector<std::string_view> want = c.Args;
    std::ranges::sort(want);
    EXPECT_EQ(got, want);
    std::ranges::sort(indices);
    for (std::size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], i);
  }
}

// The radix sort gives the records in the very order of the stable sort,
// its twin: keys that differ in any byte of the head or only after it,
// keys shorter than the head whose padding meets a zero byte, repeats,
// heads that differ in one byte only (a single pass, from the scratch
// back) or in none (no pass at all).
TEST(KeyOrder, RadixSortAgreesWithTheStableSort) {
  std::mt19937_64 gen(42);
  const auto randomText = [&gen](std::string_view alphabet, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text.push_back(alphabet[gen() % alphabet.size()]);
    return text;
  };
  const std::string base58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
  const std::string bytes = [] {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    return all;
  }();
  struct Case {
    std::string Name;
    std::vector<std::string> Args;
  };
  std::vector<Case> cases;
  {
    Case c{"mixed", {}};
    for (std::size_t i = 0; i < 3000; ++i) {
      switch (i % 6) {
        case 0: c.Args.push_back("bitcoincash:q" + randomText("qpzry9x8", 41)); break;
        case 1: c.Args.push_back(randomText(base58, 34)); break;
        case 2: c.Args.push_back(randomText(bytes, gen() % 20)); break;
        case 3: c.Args.push_back("0123456789abcdef" + randomText("ab", gen() % 4)); break;
        case 4: c.Args.push_back(std::string(gen() % 18, '\0')); break;
        default: c.Args.push_back(c.Args[gen() % c.Args.size()]); break;
      }
    }
    cases.push_back(std::move(c));
  }
  {
    Case c{"one byte of the head differs", {}};
    for (std::size_t i = 0; i < 1000; ++i) c.Args.push_back("ecash:q" + randomText("qp", 1) + "x");
    cases.push_back(std::move(c));
  }
  {
    Case c{"one head", {}};
    for (std::size_t i = 0; i < 1000; ++i) {
      c.Args.push_back("bitcoincash:qqqq" + randomText("qpzry9x8", gen() % 3));
    }
    cases.push_back(std::move(c));
  }
  cases.push_back({"two", {"b", "a"}});
  cases.push_back({"none", {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::string_view> args(c.Args.begin(), c.Args.end());
    const KeyOrder order(args);
    std::vector<SortKey> want = recordsOf(args);
    sortStable(want, order);
    std::vector<SortKey> got = recordsOf(args);
    std::vector<SortKey> scratch(got.size());
    sortByRadix(got, order, scratch.data());
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].Index, want[i].Index) << "at " << i;
      ASSERT_EQ(got[i].Head, want[i].Head);
      ASSERT_EQ(got[i].Size, want[i].Size);
    }
  }
}

}  // namespace
