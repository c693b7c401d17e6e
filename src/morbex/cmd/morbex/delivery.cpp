#include "morbex/cmd/morbex/delivery.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "morbex/cmd/common/report.hpp"
#include "morbex/cmd/morbex/output.hpp"

namespace morbex::cmd::internal {

namespace {

// The command's output after the report's closing brace: an empty line.
constexpr std::string_view reportEnd = "\n";

// A piece of constant text for a gathering write, which only reads it.
iovec pieceOf(std::string_view text) {
  return {const_cast<char*>(text.data()), text.size()};  // NOLINT(*-const-cast)
}

// The report's text: the members framed as a report, and the empty line.
std::vector<iovec> reportPieces(std::span<std::vector<iovec>> members) {
  std::size_t count = 2;
  for (const auto& pieces : members) count += pieces.size();
  std::vector<iovec> out;
  out.reserve(count);
  for (const auto& pieces : members) out.insert(out.end(), pieces.begin(), pieces.end());
  // The first piece's first byte is the first member's: the writers leave
  // no piece empty.
  const std::string_view end =
      common::internal::frameReport(out.empty() ? nullptr : static_cast<char*>(out[0].iov_base));
  out.push_back(pieceOf(end));
  out.push_back(pieceOf(reportEnd));
  return out;
}

// Every failing argument's line, in argument order.
std::vector<std::string_view> failuresInOrder(std::span<const MemberWriter> writers) {
  struct Line {
    std::uint32_t Arg;
    std::string_view Text;
  };
  std::size_t count = 0;
  for (const MemberWriter& w : writers) count += w.Failures().size();
  std::vector<Line> lines;
  lines.reserve(count);
  for (const MemberWriter& w : writers) {
    for (const Failure& f : w.Failures()) {
      lines.push_back({f.Arg, std::string_view(w.Lines()).substr(f.Offset, f.Size)});
    }
  }
  std::ranges::sort(lines, {}, &Line::Arg);
  std::vector<std::string_view> texts;
  texts.reserve(count);
  for (const Line& line : lines) texts.push_back(line.Text);
  return texts;
}

// The lines, gathered a few hundred at a time.
void writeErrorLines(int errFd, std::span<const std::string_view> lines) {
  constexpr std::size_t batch = 256;
  std::array<iovec, batch> pieces{};
  while (!lines.empty()) {
    const std::size_t n = std::min(batch, lines.size());
    for (std::size_t i = 0; i < n; ++i) pieces[i] = pieceOf(lines[i]);
    if (writeAll(errFd, std::span(pieces).first(n)) != 0) return;
    lines = lines.subspan(n);
  }
}

}  // namespace

int deliver(std::span<const MemberWriter> writers, std::span<std::vector<iovec>> members, int outFd,
            int errFd) {
  const std::vector<std::string_view> lines = failuresInOrder(writers);
  std::vector<iovec> report = reportPieces(members);
  writeErrorLines(errFd, lines);
  if (const int err = writeAll(outFd, report); err != 0) {
    (void)writeAll(errFd, "unable to write report: ");
    (void)writeAll(errFd, std::strerror(err));
    (void)writeAll(errFd, "\n");
    return 1;
  }
  return 0;
}

}  // namespace morbex::cmd::internal
