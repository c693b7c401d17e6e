#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "morbex/address/internal.hpp"
#include "morbex/cmd/common/internal.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::cmd {

namespace {

// Writes all of `text`, continuing after partial writes. Returns 0, or the
// errno of the write that failed.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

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

// One accepted argument: the key and where its five forms lie in the arena.
struct Member {
  std::string_view Key;
  std::size_t Offset = 0;
  common::internal::FormSizes Sizes{};
};

std::size_t formsSize(const Member& m) {
  std::size_t size = 0;
  for (const std::uint8_t s : m.Sizes) size += s;
  return size;
}

std::array<std::string_view, common::internal::formCount> forms(std::string_view arena,
                                                                const Member& m) {
  std::array<std::string_view, common::internal::formCount> out;
  std::size_t at = m.Offset;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = arena.substr(at, m.Sizes[i]);
    at += m.Sizes[i];
  }
  return out;
}

// The keys accepted so far: open addressing over indices of the members,
// the table kept at most half full. A slot holds the index plus one, or 0.
struct KeySet {
  std::vector<std::uint32_t> Slots;
  std::size_t Count = 0;
};

// The slot that holds `key`, or the empty slot where it would go.
std::size_t findSlot(const KeySet& set, std::span<const Member> members, std::string_view key,
                     std::size_t hash) {
  const std::size_t mask = set.Slots.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = set.Slots[slot];
    if (entry == 0 || members[entry - 1].Key == key) return slot;
  }
}

bool contains(const KeySet& set, std::span<const Member> members, std::string_view key,
              std::size_t hash) {
  return set.Count > 0 && set.Slots[findSlot(set, members, key, hash)] != 0;
}

// Adds members[index], whose key is not in the set yet.
void insert(KeySet& set, std::span<const Member> members, std::size_t index, std::size_t hash) {
  if (2 * (set.Count + 1) > set.Slots.size()) {
    KeySet grown{std::vector<std::uint32_t>(std::max<std::size_t>(64, 2 * set.Slots.size())), 0};
    for (const std::uint32_t entry : set.Slots) {
      if (entry == 0) continue;
      const std::string_view key = members[entry - 1].Key;
      grown.Slots[findSlot(grown, members, key, std::hash<std::string_view>{}(key))] = entry;
      ++grown.Count;
    }
    set = std::move(grown);
  }
  set.Slots[findSlot(set, members, members[index].Key, hash)] =
      static_cast<std::uint32_t>(index + 1);
  ++set.Count;
}

}  // namespace

int Run(std::span<const std::string_view> argv, int outFd, int errFd) {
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
  KeySet accepted;
  address::internal::Storage storage;
  for (const std::string_view arg : addresses) {
    // An argument accepted before would give an equal record; one that
    // failed fails again and gives its error line again.
    const std::size_t hash = std::hash<std::string_view>{}(arg);
    if (contains(accepted, members, arg, hash)) continue;
    const auto addr = address::internal::newFromString(storage, arg);
    if (!addr) {
      errorLine(errFd, "decode", arg, addr.error());
      continue;
    }
    Member member{arg, arena.size(), {}};
    if (auto formatted = common::internal::appendFormats(arena, member.Sizes, *addr); !formatted) {
      errorLine(errFd, "convert", arg, formatted.error());
      continue;
    }
    members.push_back(member);
    insert(accepted, members, members.size() - 1, hash);
  }

  // One member per distinct argument, in ascending order of the key bytes
  // (std::string_view compares them as unsigned).
  std::ranges::sort(members, {}, &Member::Key);

  // The report, with room for its longest possible text (no pass over it
  // beforehand): the forms are copied, the keys escaped where they need it.
  std::size_t room = 8;
  for (const Member& m : members) {
    room += 4 + common::internal::memberBound(m.Key.size(), formsSize(m), false);
  }
  std::string report;
  report.reserve(room);
  if (members.empty()) {
    report.append("{}\n");
  } else {
    report.append("{");
    for (std::size_t i = 0; i < members.size(); ++i) {
      report.append(i == 0 ? "\n  " : ",\n  ");
      common::internal::appendMember(report, members[i].Key, forms(arena, members[i]), false);
    }
    report.append("\n}\n");
  }
  // The report ends with an empty line: one more newline after the JSON.
  report.push_back('\n');
  if (const int err = writeAll(outFd, report); err != 0) {
    std::string text = "unable to write report: ";
    text.append(std::strerror(err)).append("\n");
    (void)writeAll(errFd, text);
    return 1;
  }
  return 0;
}

}  // namespace morbex::cmd
