// The run: each argument decoded and converted once, its forms written to
// one arena, and the report written from the sorted members in one piece.
#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "morbex/address/internal.hpp"
#include "morbex/cmd/common/internal.hpp"
#include "morbex/cmd/morbex/keyset.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/cmd/morbex/options.hpp"
#include "morbex/cmd/morbex/output.hpp"
#include "morbex/cmd/morbex/quote.hpp"

namespace morbex::cmd {

namespace {

using internal::Member;

int runCommand(std::span<const std::string_view> argv, int outFd, int errFd) {
  const internal::Parsed parsed = internal::parseOptions(argv, errFd);
  if (parsed.Exit) return *parsed.Exit;
  const auto addresses = argv.subspan(std::min(parsed.FirstAddress, argv.size()));

  // Each accepted argument's forms go to the end of one arena, written
  // once; the members keep where they lie. Room for the longest forms of
  // every argument is reserved up front, so the arena never moves; the
  // pages that are not written are never touched.
  std::string arena;
  arena.reserve(addresses.size() * common::internal::maxFormsSize);
  std::vector<Member> members;
  members.reserve(addresses.size());
  internal::KeySet accepted(addresses.size());
  address::internal::Storage storage;
  // The slots of the set are read at random: the next argument's hash is
  // taken one step ahead and its slot fetched meanwhile.
  std::size_t nextHash = addresses.empty() ? 0 : internal::hashOf(addresses[0]);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::string_view arg = addresses[i];
    const std::size_t hash = nextHash;
    if (i + 1 < addresses.size()) {
      nextHash = internal::hashOf(addresses[i + 1]);
      accepted.Prefetch(nextHash);
    }
    // An argument accepted before would give an equal record; one that
    // failed fails again and gives its error line again.
    const std::size_t slot = accepted.Find(members, arg, hash);
    if (accepted.Holds(slot)) continue;
    const auto addr = address::internal::newFromString(storage, arg);
    if (!addr) {
      internal::errorLine(errFd, "decode", arg, addr.error());
      continue;
    }
    Member member = internal::makeMember(arg, arena.size());
    if (auto formatted = common::internal::appendFormats(arena, member.Sizes, *addr); !formatted) {
      internal::errorLine(errFd, "convert", arg, formatted.error());
      continue;
    }
    accepted.Insert(slot, members.size(), hash);
    members.push_back(member);
  }

  // The set has done its work; its memory goes before the report's comes.
  accepted.Release();

  // One member per distinct argument, in ascending order of the key bytes
  // (std::string_view compares them as unsigned).
  std::ranges::sort(members, internal::keyLess);

  // The report, with room for its longest possible text (no pass over it
  // beforehand): the forms are copied, the keys escaped where they need it.
  // The report ends with an empty line: one more newline after the JSON.
  const std::size_t room =
      common::internal::reportBound(
          members.size(), std::accumulate(members.begin(), members.end(), std::size_t{0},
                                          [](std::size_t sum, const Member& m) {
                                            return sum + common::internal::memberBound(
                                                             m.KeySize, m.FormsSize(), false);
                                          })) +
      1;
  // Written through a pointer: resize_and_overwrite neither clears the room
  // nor checks it at every piece, and the pages beyond the end stay
  // untouched.
  std::string report;
  report.resize_and_overwrite(room, [&](char* const begin, std::size_t) {
    common::internal::RawOut out{begin};
    // The members are read in key order, all over the arena and the
    // arguments: the ones a few steps ahead are fetched meanwhile.
    constexpr std::size_t ahead = 16;
    constexpr std::size_t line = 64;
    const auto memberAt = [&](std::size_t i) {
      if (i + ahead < members.size()) {
        const Member& later = members[i + ahead];
        for (std::size_t at = 0; at < later.KeySize + line - 1; at += line) {
          __builtin_prefetch(later.KeyData + std::min<std::size_t>(at, later.KeySize - 1));
        }
        const std::size_t size = later.FormsSize();
        for (std::size_t at = 0; at < size + line - 1; at += line) {
          __builtin_prefetch(arena.data() + later.Offset() + std::min(at, size - 1));
        }
      }
      return std::pair{members[i].Key(), internal::formsOf(arena, members[i])};
    };
    common::internal::putReport(out, members.size(), memberAt, false);
    out.push_back('\n');
    return static_cast<std::size_t>(out.Next - begin);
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
