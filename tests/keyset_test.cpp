// The command's set of accepted keys: open addressing over the indices of
// the members, sized once for the number of arguments. The hash is an
// argument of every call, so collisions are chosen here, not searched for.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "morbex/cmd/morbex/keyset.hpp"

namespace {

using morbex::cmd::internal::hashOf;
using morbex::cmd::internal::keyLess;
using morbex::cmd::internal::KeySet;
using morbex::cmd::internal::makeMember;
using morbex::cmd::internal::Member;

TEST(KeySet, SlotCount) {
  struct Case {
    std::size_t Keys;
    std::size_t Slots;
  };
  // Twice the keys, a power of two, never fewer than 64.
  const std::vector<Case> cases = {
      {0, 64}, {1, 64}, {31, 64}, {32, 64}, {33, 128}, {64, 128}, {65, 256}, {1000, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    EXPECT_EQ(KeySet(c.Keys).SlotCount(), c.Slots);
  }
}

// Keys offered in order, each with the hash given (none: its own hash).
// Every key is new unless an earlier one is equal; a new key is inserted,
// an old one found at the slot of its member.
TEST(KeySet, FindAndInsert) {
  struct Offer {
    std::string Key;
    std::size_t Hash;
  };
  struct Case {
    std::string Name;
    std::size_t Capacity;
    std::vector<Offer> Offers;
  };
  constexpr std::size_t high = std::size_t{0xABCD} << 32;  // the check bits
  const auto own = [](std::string_view key) { return Offer{std::string(key), hashOf(key)}; };
  const std::vector<Case> cases = {
      {"distinct keys", 8, {own("a"), own("b"), own("ecash:q"), own(""), own("bitcoincash:q")}},
      {"repeats", 4, {own("a"), own("a"), own("b"), own("a"), own("b"), own("")}},
      // The same slot and the same check bits: only the keys differ.
      {"full collisions", 4, {{"x", high | 5}, {"y", high | 5}, {"z", high | 5}, {"y", high | 5}}},
      // The same slot, other check bits: the keys are not even compared.
      {"slot collisions", 4, {{"x", 5}, {"y", high | 5}, {"x", 5}, {"y", high | 5}}},
      // Probes run past the last slot to the first.
      {"wrap-around", 4, {{"p", 63}, {"q", 63}, {"r", 0}, {"q", 63}, {"r", 0}}},
      // A key with a hash that picks an occupied slot, then repeated.
      {"neighbours", 4, {{"m", 10}, {"n", 11}, {"o", 10}, {"o", 10}, {"n", 11}}},
      {"empty key and a key of zeros",
       4,
       {own(""), own(std::string(3, '\0')), own(""), own(std::string(3, '\0'))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    KeySet set(c.Capacity);
    std::vector<Member> members;
    for (const Offer& offer : c.Offers) {
      SCOPED_TRACE(offer.Key);
      std::size_t earlier = members.size();
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].Key() == offer.Key) earlier = i;
      }
      const std::size_t slot = set.Find(members, offer.Key, offer.Hash);
      ASSERT_LT(slot, set.SlotCount());
      if (earlier < members.size()) {
        ASSERT_TRUE(set.Holds(slot));
        EXPECT_EQ(set.MemberAt(slot), earlier);
        continue;
      }
      ASSERT_FALSE(set.Holds(slot));
      set.Insert(slot, members.size(), offer.Hash);
      members.push_back(makeMember(offer.Key, 0));
      EXPECT_TRUE(set.Holds(slot));
      EXPECT_EQ(set.MemberAt(slot), members.size() - 1);
    }
  }
}

// As many keys as the set was made for, all in the smallest set: each
// found again where it went in.
TEST(KeySet, FullToCapacity) {
  constexpr std::size_t keys = 32;
  KeySet set(keys);
  ASSERT_EQ(set.SlotCount(), 64U);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < keys; ++i) texts.push_back("key " + std::to_string(i));
  std::vector<Member> members;
  std::vector<std::size_t> slots;
  for (const std::string& text : texts) {
    const std::size_t slot = set.Find(members, text, hashOf(text));
    ASSERT_FALSE(set.Holds(slot)) << text;
    set.Insert(slot, members.size(), hashOf(text));
    members.push_back(makeMember(text, 0));
    slots.push_back(slot);
  }
  for (std::size_t i = 0; i < keys; ++i) {
    EXPECT_EQ(set.Find(members, texts[i], hashOf(texts[i])), slots[i]) << texts[i];
  }
  EXPECT_FALSE(set.Holds(set.Find(members, "key 32", hashOf("key 32"))));
}

// The member's key and where its forms lie, up to the 40 bits of the
// offset.
TEST(KeySet, MemberFields) {
  struct Case {
    std::string Key;
    std::size_t Offset;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", 123456},
      {"x", (std::size_t{1} << 40) - 1},
      {"y", std::size_t{1} << 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    const Member m = makeMember(c.Key, c.Offset);
    EXPECT_EQ(m.Key(), c.Key);
    EXPECT_EQ(m.Key().data(), c.Key.data());
    EXPECT_EQ(m.Offset(), c.Offset);
  }
}

// The order of the report: the keys' unsigned bytes, a key before its
// extensions, whether the keys differ within their first sixteen bytes
// (the heads) or after them.
TEST(KeySet, KeyOrder) {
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
    const Member less = makeMember(c.Less, 0);
    const Member greater = makeMember(c.Greater, 0);
    EXPECT_TRUE(keyLess(less, greater));
    EXPECT_FALSE(keyLess(greater, less));
    EXPECT_FALSE(keyLess(less, less));
  }
}

}  // namespace
