// The whole command in one process. The input, cut at its NUL bytes, is the
// argument list after the program name "morbex"; standard output and
// standard error go to two memory files. The properties hold whatever the
// option rules are (the end-to-end tables pin those): the target only
// assumes that the addresses are the arguments from some point on.
//
// - The streams are well formed: standard error is whole lines; standard
//   output is empty or the report, which ends in "}\n\n" and is one JSON
//   object laid out with two-space indentation, its keys in ascending
//   order of unsigned bytes, each value the five members ecashaddr,
//   bitcoincashaddr, legacy, copay and hash in that order.
// - With a report the status is 0; without one, nothing was converted: the
//   status is 0 or 2 and standard error ends with the usage text.
// - Every error line names its argument: "unable to decode address %q: %v"
//   or "unable to convert address %q: %v", the quoted text reads back as an
//   argument, and the message is the library's for that argument.
// - The report agrees with the library: for some point in the arguments,
//   the error lines are those of the arguments from there on that the
//   library rejects, in order, and the report members are the distinct ones
//   it accepts, each with the five forms the library gives.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "morbex/address/address.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/platform/unicode.hpp"
#include "support/support.hpp"

namespace {

using morbex::fuzz::Check;
using morbex::fuzz::Printable;
namespace platform = morbex::platform;

constexpr std::string_view program = "morbex";
constexpr std::string_view usageText = "Usage of morbex:\n  ./morbex address ...\n";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper-case digits are not part of the quoted form
}

std::optional<char32_t> readHex(std::string_view text, std::size_t& pos, std::size_t digits) {
  if (text.size() - pos < digits) return std::nullopt;
  char32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int v = hexValue(text[pos + i]);
    if (v < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(v);
  }
  pos += digits;
  return value;
}

// Reads back a %q quoted argument, or gives nothing when the text is not
// in the quoted form: a character left as it stands must be printable, and
// every escape must be the one the rules give for what it stands for.
std::optional<std::string> unquote(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  const std::string_view body = quoted.substr(1, quoted.size() - 2);
  std::string out;
  std::vector<std::size_t> escapedBytes;  // positions in `out` of \x escapes of single bytes
  for (std::size_t pos = 0; pos < body.size();) {
    if (body[pos] != '\\') {
      const platform::CodePoint cp = platform::DecodeUtf8(body, pos);
      if (!cp.Valid || cp.Value == '"' || !platform::IsPrint(cp.Value)) return std::nullopt;
      out.append(body.substr(pos, cp.Size));
      pos += cp.Size;
      continue;
    }
    if (++pos == body.size()) return std::nullopt;
    const char e = body[pos++];
    constexpr std::string_view named = "abfnrtv";
    constexpr std::string_view controls = "\a\b\f\n\r\t\v";
    if (e == '"' || e == '\\') {
      out.push_back(e);
    } else if (const std::size_t k = named.find(e); k != std::string_view::npos) {
      out.push_back(controls[k]);
    } else if (e == 'x') {
      const auto v = readHex(body, pos, 2);
      if (!v || (*v >= 0x20 && *v < 0x80)) return std::nullopt;
      if (*v < 0x20 && controls.find(static_cast<char>(*v)) != std::string_view::npos) {
        return std::nullopt;
      }
      if (*v >= 0x80) escapedBytes.push_back(out.size());
      out.push_back(static_cast<char>(*v));
    } else if (e == 'u' || e == 'U') {
      const auto v = readHex(body, pos, e == 'u' ? 4 : 8);
      if (!v || *v < 0x7F || (*v >= 0xD800 && *v < 0xE000) || *v > 0x10FFFF) return std::nullopt;
      if ((e == 'u') != (*v < 0x10000) || platform::IsPrint(*v)) return std::nullopt;
      platform::AppendUtf8(out, *v);
    } else {
      return std::nullopt;
    }
  }
  // A byte may be escaped alone only where it begins no valid UTF-8 sequence.
  for (const std::size_t p : escapedBytes) {
    if (platform::DecodeUtf8(out, p).Valid) return std::nullopt;
  }
  return out;
}

bool isKnownDecodeMessage(std::string_view message) {
  if (message == "unable to decode address" || message == "invalid address network" ||
      message == "invalid address type") {
    return true;
  }
  constexpr std::string_view unknown = "unknown address type: ";
  if (!message.starts_with(unknown)) return false;
  const std::string number(message.substr(unknown.size()));
  if (number.empty() || number.size() > 3 || !std::ranges::all_of(number, ::isdigit) ||
      (number.size() > 1 && number[0] == '0')) {
    return false;
  }
  const int byte = std::stoi(number);
  constexpr std::array<int, 6> known{0, 5, 28, 40, 111, 196};
  return byte < 256 && std::ranges::find(known, byte) == known.end();
}

// What the library makes of one argument: the report record, or the kind
// of error line ("decode" or "convert") and its message.
struct Verdict {
  std::optional<morbex::common::Output> Record;
  std::string_view What;
  std::string Message;
};

Verdict judge(std::string_view arg) {
  const auto addr = morbex::address::NewFromString(arg);
  if (!addr) {
    Check(isKnownDecodeMessage(addr.error().Message), "a decode error has a known message",
          addr.error().Message);
    return {std::nullopt, "decode", addr.error().Message};
  }
  auto record = morbex::common::GetAllFormats(*addr);
  if (!record) {
    Check(record.error().Message == "invalid address size",
          "a conversion error has the known message", record.error().Message);
    return {std::nullopt, "convert", record.error().Message};
  }
  return {std::move(*record), {}, {}};
}

// One error line taken apart: the kind, the argument read back from its
// quoted form, and the message.
struct ErrorLine {
  std::string_view What;
  std::string Arg;
  std::string_view Message;
};

// Reads one error line; fails unless it has one of the two forms with an
// argument that is quoted as %q.
ErrorLine readErrorLine(std::string_view line) {
  const auto detail = [&] { return Printable(line); };
  std::string_view what;
  for (const std::string_view kind : {"decode", "convert"}) {
    if (line.starts_with("unable to " + std::string(kind) + " address \"")) what = kind;
  }
  Check(!what.empty(), "an error line begins \"unable to decode address\" or \"convert\"", detail);
  const std::size_t open = std::string_view("unable to  address ").size() + what.size();
  // The quoted argument ends at the first '"' not escaped by a backslash.
  std::size_t close = open + 1;
  while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2 : 1;
  Check(close < line.size() && line.substr(close + 1).starts_with(": "),
        "the quoted argument is followed by \": \" and the message", detail);
  const auto arg = unquote(line.substr(open, close + 1 - open));
  Check(arg.has_value(), "the argument in an error line is quoted as %q", detail);
  return {what, *arg, line.substr(close + 3)};
}

std::vector<ErrorLine> readErrorLines(std::string_view err) {
  std::vector<ErrorLine> lines;
  for (std::size_t pos = 0; pos < err.size();) {
    const std::size_t end = err.find('\n', pos);
    lines.push_back(readErrorLine(err.substr(pos, end - pos)));
    pos = end + 1;
  }
  return lines;
}

// The report as its keys and values, in the order written, after checking
// its form.
nlohmann::ordered_json readReport(std::string_view out) {
  const auto whole = [&] { return Printable(out); };
  Check(out.ends_with("}\n\n"), "the report ends with \"}\" and two newlines", whole);
  const auto json = nlohmann::ordered_json::parse(out, nullptr, false);
  Check(!json.is_discarded() && json.is_object(), "the report is one JSON object", whole);
  constexpr std::array<std::string_view, 5> members{"ecashaddr", "bitcoincashaddr", "legacy",
                                                    "copay", "hash"};
  const std::string* previous = nullptr;
  for (const auto& [key, value] : json.items()) {
    // std::string compares its bytes as unsigned values.
    Check(previous == nullptr || *previous < key, "report keys ascend by unsigned bytes", key);
    previous = &key;
    Check(value.is_object() && value.size() == members.size(),
          "each report value is an object of five members", key);
    std::size_t i = 0;
    for (const auto& [name, text] : value.items()) {
      Check(name == members[i++] && text.is_string(), "report members are five texts in order",
            [&] { return key + ": " + name; });
    }
  }
  Check(out == json.dump(2) + "\n\n", "the report is laid out with two-space indentation", whole);
  return json;
}

// Whether the arguments from `first` on, judged by the library, give
// exactly `lines` and the members of `report`.
bool agrees(const std::vector<std::string_view>& argv, const std::vector<Verdict>& verdicts,
            std::size_t first, const std::vector<ErrorLine>& lines,
            const nlohmann::ordered_json& report) {
  std::size_t line = 0;
  std::set<std::string_view> accepted;
  for (std::size_t i = first; i < argv.size(); ++i) {
    const Verdict& v = verdicts[i];
    if (v.Record) {
      accepted.insert(argv[i]);
      continue;
    }
    if (line == lines.size() || lines[line].Arg != argv[i]) return false;
    Check(lines[line].What == v.What && lines[line].Message == v.Message,
          "an error line gives the library's error for its argument",
          [&] { return Printable(argv[i]) + ": " + v.Message; });
    ++line;
  }
  if (line != lines.size() || accepted.size() != report.size()) return false;
  return std::ranges::all_of(
      accepted, [&](std::string_view arg) { return report.contains(std::string(arg)); });
}

void checkRun(const std::vector<std::string_view>& argv, std::string_view out,
              std::string_view err) {
  const nlohmann::ordered_json report = readReport(out);
  const std::vector<ErrorLine> lines = readErrorLines(err);
  std::vector<Verdict> verdicts;
  verdicts.reserve(argv.size());
  for (const std::string_view arg : argv) verdicts.push_back(judge(arg));

  for (const auto& [key, value] : report.items()) {
    const auto at = std::ranges::find(argv, std::string_view(key));
    Check(at != argv.end(), "each report key is an argument", [&] { return Printable(key); });
    const auto& record = verdicts[static_cast<std::size_t>(at - argv.begin())].Record;
    Check(record.has_value(), "each report key is an argument the library accepts",
          [&] { return Printable(key); });
    Check(value["ecashaddr"] == record->ECashAddr &&
              value["bitcoincashaddr"] == record->BitcoinCashAddr &&
              value["legacy"] == record->Legacy && value["copay"] == record->Copay &&
              value["hash"] == record->Hash,
          "each report value holds the five forms the library gives its key", key);
  }

  // Only a point with as many rejected arguments after it as there are
  // error lines can agree.
  bool found = false;
  std::size_t rejectedFrom = 0;
  for (std::size_t first = argv.size(); first > 0 && !found; --first) {
    if (first < argv.size() && !verdicts[first].Record) ++rejectedFrom;
    if (rejectedFrom == lines.size()) found = agrees(argv, verdicts, first, lines, report);
  }
  Check(found,
        "the error lines and the report are those of the arguments from some point on, "
        "none lost or added",
        [&] { return Printable(err.substr(0, 300)); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const morbex::test::MemoryFile out("stdout");
  static const morbex::test::MemoryFile err("stderr");

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> argv{program};
  for (std::size_t pos = 0; size > 0;) {
    const std::size_t end = std::min(input.find('\0', pos), input.size());
    argv.push_back(input.substr(pos, end - pos));
    if (end == input.size()) break;
    pos = end + 1;
  }

  out.Clear();
  err.Clear();
  const int status = morbex::cmd::Run(argv, out.Fd(), err.Fd());
  const std::string stdoutText = out.Read();
  const std::string stderrText = err.Read();
  const auto detail = [&] {
    return "status " + std::to_string(status) + ", stderr \"" +
           Printable(std::string_view(stderrText).substr(0, 300)) + "\"";
  };
  Check(stderrText.empty() || stderrText.ends_with('\n'), "standard error is whole lines", detail);
  if (stdoutText.empty()) {
    Check(status == 0 || status == 2, "a start without a report ends with status 0 or 2", detail);
    Check(stderrText.ends_with(usageText), "a start without a report shows the usage text", detail);
    return 0;
  }
  Check(status == 0, "a run with a report ends with status 0", detail);
  checkRun(argv, stdoutText, stderrText);
  return 0;
}
