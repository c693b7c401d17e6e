#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "morbex/address/internal.hpp"
#include "morbex/cmd/common/internal.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/cmd/morbex/output.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::cmd {

namespace {

void usage(int errFd, std::string_view program) {
  std::string text = "Usage of ";
  text.append(program).append(":\n  ./morbex address ...\n");
  (void)writeAll(errFd, text);
}

void appendHex(std::string& out, std::string_view prefix, std::uint32_t value, int digits) {
  constexpr std::string_view hex = "0123456789abcdef";
  out.append(prefix);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out.push_back(hex[(value >> shift) & 0xF]);
}

// The argument as a double-quoted string that always stays on one line:
// printable code points unchanged, the rest escaped.
std::string quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    const std::string_view bytes = text.substr(pos, cp.Size);
    pos += cp.Size;
    if (!cp.Valid) {
      appendHex(out, "\\x", static_cast<unsigned char>(bytes[0]), 2);
      continue;
    }
    switch (cp.Value) {
      case '"': out.append("\\\""); continue;
      case '\\': out.append("\\\\"); continue;
      case '\a': out.append("\\a"); continue;
      case '\b': out.append("\\b"); continue;
      case '\f': out.append("\\f"); continue;
      case '\n': out.append("\\n"); continue;
      case '\r': out.append("\\r"); continue;
      case '\t': out.append("\\t"); continue;
      case '\v': out.append("\\v"); continue;
      default: break;
    }
    if (cp.Value < 0x20) {
      appendHex(out, "\\x", cp.Value, 2);
    } else if (platform::IsPrint(cp.Value)) {
      out.append(bytes);
    } else if (cp.Value < 0x10000) {
      appendHex(out, "\\u", cp.Value, 4);
    } else {
      appendHex(out, "\\U", cp.Value, 8);
    }
  }
  out.push_back('"');
  return out;
}

void errorLine(int errFd, std::string_view what, std::string_view arg, const Error& error) {
  std::string line = "unable to ";
  line.append(what).append(" address ").append(quote(arg)).append(": ");
  line.append(error.Message).append("\n");
  (void)writeAll(errFd, line);
}

// The outcome of option parsing: the index of the first address argument,
// or the exit status of a run that ends here.
struct Parsed {
  std::size_t FirstAddress = 0;
  std::optional<int> Exit;
};

// No option is defined: the parser only finds where the addresses begin,
// answers a help request and rejects anything else that looks like an
// option before the first address.
Parsed parseOptions(std::span<const std::string_view> argv, int errFd) {
  const std::string_view program = argv.empty() ? "morbex" : argv[0];
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() < 2 || arg[0] != '-') return {i, std::nullopt};
    if (arg == "--") return {i + 1, std::nullopt};

    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    if (name[0] == '-' || name[0] == '=') {
      std::string text = "bad flag syntax: ";
      text.append(arg).append("\n");
      (void)writeAll(errFd, text);
      usage(errFd, program);
      return {0, 2};
    }
    name = name.substr(0, name.find('=', 1));
    if (name == "h" || name == "help") {
      usage(errFd, program);
      return {0, 0};
    }
    std::string text = "flag provided but not defined: -";
    text.append(name).append("\n");
    (void)writeAll(errFd, text);
    usage(errFd, program);
    return {0, 2};
  }
  return {argv.size(), std::nullopt};
}

std::array<std::uint64_t, 2> headOf(std::string_view key) {
  std::array<std::uint64_t, 2> head{};
  if (!key.empty()) std::memcpy(head.data(), key.data(), std::min(key.size(), sizeof head));
  for (std::uint64_t& word : head) {
    if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
  }
  return head;
}

// One accepted argument: the key and where its five forms lie in the arena.
// The key's first sixteen bytes, big-endian and zero-padded, settle most
// comparisons of the sort without a look at the key itself. Forty bytes in
// all, since there is one per argument: the offset takes 40 bits (an arena
// of up to 1 TiB), the key's size 32.
struct Member {
  std::array<std::uint64_t, 2> Head{};
  const char* KeyData = nullptr;
  std::uint32_t KeySize = 0;
  std::uint32_t OffsetLow = 0;
  std::uint8_t OffsetHigh = 0;
  common::internal::FormSizes Sizes{};

  [[nodiscard]] std::string_view Key() const { return {KeyData, KeySize}; }
  [[nodiscard]] std::size_t Offset() const { return std::size_t{OffsetHigh} << 32 | OffsetLow; }
};
static_assert(sizeof(Member) == 40);

Member makeMember(std::string_view key, std::size_t offset) {
  Member m;
  m.Head = headOf(key);
  m.KeyData = key.data();
  m.KeySize = static_cast<std::uint32_t>(key.size());
  m.OffsetLow = static_cast<std::uint32_t>(offset);
  m.OffsetHigh = static_cast<std::uint8_t>(offset >> 32);
  return m;
}

// Ascending order of the keys' unsigned bytes, a key before its extensions.
// Equal heads leave the bytes after them, or a key that ends within them
// and only seems padded with zeros, to the whole comparison.
bool keyLess(const Member& a, const Member& b) {
  if (a.Head[0] != b.Head[0]) return a.Head[0] < b.Head[0];
  if (a.Head[1] != b.Head[1]) return a.Head[1] < b.Head[1];
  return a.Key() < b.Key();
}

std::size_t formsSize(const Member& m) {
  return std::accumulate(m.Sizes.begin(), m.Sizes.end(), std::size_t{0});
}

std::array<std::string_view, common::internal::formCount> forms(std::string_view arena,
                                                                const Member& m) {
  std::array<std::string_view, common::internal::formCount> out;
  std::size_t at = m.Offset();
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = arena.substr(at, m.Sizes[i]);
    at += m.Sizes[i];
  }
  return out;
}

// The keys accepted so far: open addressing over indices of the members,
// with room for every argument at most half full, so that it never grows. A
// slot holds the index plus one (0 for an empty slot) and the top bits of
// the key's hash, so that a probe looks at a member's key only when those
// agree.
struct Slot {
  std::uint32_t Entry = 0;
  std::uint32_t Check = 0;
};

std::uint32_t checkOf(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

// A hash of the key, eight bytes a step: a multiply and a fold each, which
// spreads every input bit over the top bits that pick the check and, after
// the final fold, over the low bits that pick the slot.
std::size_t hashOf(std::string_view key) {
  constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15;  // 2^64 / golden ratio
  std::uint64_t h = key.size() * multiplier;
  std::size_t pos = 0;
  for (; pos + 8 <= key.size(); pos += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, key.data() + pos, sizeof word);
    h = (h ^ word) * multiplier;
    h ^= h >> 32;
  }
  std::uint64_t tail = 0;
  if (pos < key.size()) std::memcpy(&tail, key.data() + pos, key.size() - pos);
  h = (h ^ tail) * multiplier;
  return h ^ (h >> 29);
}

std::vector<Slot> makeKeySet(std::size_t arguments) {
  return std::vector<Slot>(std::bit_ceil(std::max<std::size_t>(64, 2 * arguments)));
}

// The slot that holds `key`, or the empty slot where it would go.
std::size_t findSlot(std::span<const Slot> slots, std::span<const Member> members,
                     std::string_view key, std::size_t hash) {
  const std::size_t mask = slots.size() - 1;
  const std::uint32_t check = checkOf(hash);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot slot = slots[at];
    if (slot.Entry == 0 || (slot.Check == check && members[slot.Entry - 1].Key() == key)) {
      return at;
    }
  }
}

int runCommand(std::span<const std::string_view> argv, int outFd, int errFd) {
  const Parsed parsed = parseOptions(argv, errFd);
  if (parsed.Exit) return *parsed.Exit;
  const auto addresses = argv.subspan(std::min(parsed.FirstAddress, argv.size()));

  // Each accepted argument's five forms go to the end of one arena, written
  // once; the members keep where they lie. Room for the longest forms of
  // every argument is reserved up front, so the arena never moves; the
  // pages that are not written are never touched.
  std::string arena;
  arena.reserve(addresses.size() * common::internal::maxFormsSize);
  std::vector<Member> members;
  members.reserve(addresses.size());
  std::vector<Slot> accepted = makeKeySet(addresses.size());
  address::internal::Storage storage;
  // The slots of the set are read at random: the next argument's hash is
  // taken one step ahead and its slot fetched meanwhile.
  const std::size_t slotMask = accepted.size() - 1;
  std::size_t nextHash = addresses.empty() ? 0 : hashOf(addresses[0]);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::string_view arg = addresses[i];
    const std::size_t hash = nextHash;
    if (i + 1 < addresses.size()) {
      nextHash = hashOf(addresses[i + 1]);
      __builtin_prefetch(&accepted[nextHash & slotMask]);
    }
    // An argument accepted before would give an equal record; one that
    // failed fails again and gives its error line again.
    const std::size_t slot = findSlot(accepted, members, arg, hash);
    if (accepted[slot].Entry != 0) continue;
    const auto addr = address::internal::newFromString(storage, arg);
    if (!addr) {
      errorLine(errFd, "decode", arg, addr.error());
      continue;
    }
    Member member = makeMember(arg, arena.size());
    if (auto formatted = common::internal::appendFormats(arena, member.Sizes, *addr); !formatted) {
      errorLine(errFd, "convert", arg, formatted.error());
      continue;
    }
    members.push_back(member);
    accepted[slot] = {static_cast<std::uint32_t>(members.size()), checkOf(hash)};
  }

  // The set has done its work; its memory goes before the report's comes.
  std::vector<Slot>().swap(accepted);

  // One member per distinct argument, in ascending order of the key bytes
  // (std::string_view compares them as unsigned).
  std::ranges::sort(members, keyLess);

  // The report, with room for its longest possible text (no pass over it
  // beforehand): the forms are copied, the keys escaped where they need it.
  const std::size_t room = std::accumulate(
      members.begin(), members.end(), std::size_t{8}, [](std::size_t sum, const Member& m) {
        return sum + 4 + common::internal::memberBound(m.KeySize, formsSize(m), false);
      });
  // Written through a pointer: resize_and_overwrite neither clears the room
  // nor checks it at every piece, and the pages beyond the end stay
  // untouched. The report ends with an empty line: one more newline after
  // the JSON.
  std::string report;
  report.resize_and_overwrite(room, [&](char* const begin, std::size_t) {
    char* next = begin;
    const auto put = [&next](std::string_view text) {
      std::memcpy(next, text.data(), text.size());
      next += text.size();
    };
    if (members.empty()) {
      put("{}\n\n");
      return static_cast<std::size_t>(next - begin);
    }
    put("{");
    // The members are read in key order, all over the arena and the
    // arguments: the ones a few steps ahead are fetched meanwhile.
    constexpr std::size_t ahead = 16;
    constexpr std::size_t line = 64;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + ahead < members.size()) {
        const Member& later = members[i + ahead];
        for (std::size_t at = 0; at < later.KeySize + line - 1; at += line) {
          __builtin_prefetch(later.KeyData + std::min<std::size_t>(at, later.KeySize - 1));
        }
        const std::size_t size = formsSize(later);
        for (std::size_t at = 0; at < size + line - 1; at += line) {
          __builtin_prefetch(arena.data() + later.Offset() + std::min(at, size - 1));
        }
      }
      put(i == 0 ? "\n  " : ",\n  ");
      next = common::internal::writeMember(next, members[i].Key(), forms(arena, members[i]));
    }
    put("\n}\n\n");
    return static_cast<std::size_t>(next - begin);
  });
  if (const int err = writeAll(outFd, report); err != 0) {
    std::string text = "unable to write report: ";
    text.append(std::strerror(err)).append("\n");
    (void)writeAll(errFd, text);
    return 1;
  }
  return 0;
}

}  // namespace

int Run(std::span<const std::string_view> argv, int outFd, int errFd) {
  // Whatever allocation fails, the run ends with one line that says so
  // rather than with std::terminate. The report is written only once it is
  // whole, so none of it has gone out yet.
  try {
    return runCommand(argv, outFd, errFd);
  } catch (const std::bad_alloc&) {
    (void)writeAll(errFd, outOfMemoryLine);
    return 1;
  }
}

}  // namespace morbex::cmd
