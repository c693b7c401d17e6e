/*
 * Turns one key range's sorted runs into report text. Write merges the runs, convert makes the
 * member of each distinct key, and fail keeps an error line with its argument's place. A member
 * goes straight into the run's memory: room finds the space, commit records how much was used.
 * Error lines, failures and the unused rest of a block carry over from one Write to the next.
 */
#include "morbex/cmd/morbex/member_writer.hpp"

#include <algorithm>
#include <optional>

#include "morbex/cmd/common/internal.hpp"
#include "morbex/cmd/common/report.hpp"
#include "morbex/cmd/morbex/quote.hpp"

namespace morbex::cmd::internal {

MemberWriter::MemberWriter(RunMemory& memory, std::size_t slices) : memory_(&memory) {
  forms_.reserve(common::internal::maxFormsSize);
  runs_.reserve(slices);
  heap_.reserve(slices);
}

void MemberWriter::Write(const SortedSlices& sorted, std::size_t r, const KeyOrder& order,
                         std::vector<iovec>& pieces) {
  runs_.clear();
  sorted.RunsOf(r, order, runs_);
  pieces_ = &pieces;
  const SortKey* previous = nullptr;
  std::optional<Failure> failed;
  inKeyOrder(runs_, order, heap_, [&](const SortKey& k) {
    // Equal keys come one after another, so comparing with the previous record finds each repeat.
    // A key that fails at arguments 3 and 7 gets one line in lines_ and two failures that share
    // its offset and size.
    if (previous != nullptr && order.Equal(*previous, k)) {
      if (failed) failures_.push_back({failed->Offset, failed->Size, k.Index});
      return;
    }
    // The record lies in its slice, not in the heap, so the pointer holds while the merge moves
    // on.
    previous = &k;
    failed = convert(order.Key(k), k.Index);
  });
  pieces_ = nullptr;
}

// The member of `key`, argument `index`, or its error line.
std::optional<Failure> MemberWriter::convert(std::string_view key, std::uint32_t index) {
  using common::internal::memberSeparator;
  const auto addr =
      address::internal::newFromString(storage_, key, address::internal::OtherChecksum::Hash);
  if (!addr) return fail("decode", key, index, addr.error());
  common::internal::FormSizes sizes{};
  forms_.clear();
  if (auto made = common::internal::appendFormats(forms_, sizes, *addr); !made) {
    return fail("convert", key, index, made.error());
  }
  common::internal::Forms forms;
  std::size_t at = 0;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    // The texts lie end to end: first sizes of 3 and 5 give views at 0 and 3. The final offset is
    // their total, which the bound below needs.
    forms[i] = std::string_view(forms_).substr(at, sizes[i]);
    at += sizes[i];
  }
  common::internal::RawOut out{
      room(memberSeparator.size() + common::internal::memberBound(key.size(), at, false))};
  common::internal::putListedMember(out, key, forms, false);
  commit(out.Next);
  return std::nullopt;
}

Failure MemberWriter::fail(std::string_view what, std::string_view key, std::uint32_t index,
                           const Error& error) {
  const std::size_t offset = lines_.size();
  appendErrorLine(lines_, what, key, error);
  const Failure failure{offset, lines_.size() - offset, index};
  failures_.push_back(failure);
  return failure;
}

// Room for `size` bytes at next_: the rest of the block, or a new one.
char* MemberWriter::room(std::size_t size) {
  // Both pointers start null, so the first member takes a block.
  if (static_cast<std::size_t>(end_ - next_) < size) {
    const std::size_t block = std::max(memberBlockSize, size);
    next_ = memory_->Take(block);
    end_ = next_ + block;
  }
  return next_;
}

// The bytes from next_ to `end` written: the last piece grows when they
// follow it, as they do within a block and across blocks taken one after
// another.
void MemberWriter::commit(char* end) {
  std::vector<iovec>& pieces = *pieces_;
  if (!pieces.empty() &&
      static_cast<char*>(pieces.back().iov_base) + pieces.back().iov_len == next_) {
    pieces.back().iov_len += static_cast<std::size_t>(end - next_);
  } else {
    pieces.push_back({next_, static_cast<std::size_t>(end - next_)});
  }
  next_ = end;
}

}  // namespace morbex::cmd::internal
