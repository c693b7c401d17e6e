// The whole command in one process. The input, cut at its NUL bytes, is the
// argument list after the program name "morbex"; standard output and
// standard error go to two memory files.
//
// - The exit status is 0 or 2. A help request (status 0) writes the usage
//   text alone; an option error (status 2) its message line and the usage
//   text; neither writes to standard output. Which of the three outcomes
//   the arguments call for is worked out here from the option rules.
// - After a run, standard error holds one line per rejected address
//   argument, in argument order: "unable to decode address %q: %v" or
//   "unable to convert address %q: %v" with one of the known messages, and
//   the quoted text reads back as the argument.
// - Standard output ends in "}\n\n" and is one JSON object whose keys, the
//   distinct accepted arguments, are sorted by unsigned bytes, each with
//   exactly the members ecashaddr, bitcoincashaddr, legacy, copay and hash
//   in that order, laid out with two-space indentation.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "morbex/address/address.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/platform/unicode.hpp"

namespace {

using morbex::fuzz::Check;
using morbex::fuzz::Fault;
using morbex::fuzz::Printable;
namespace platform = morbex::platform;

constexpr std::string_view program = "morbex";
constexpr std::string_view usageText = "Usage of morbex:\n  ./morbex address ...\n";

// A memory file that one run writes and the checks read back.
class Capture {
 public:
  explicit Capture(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ < 0) Fault("memfd_create failed");
  }
  int Fd() const { return fd_; }
  void Clear() const {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) Fault("cannot reset memfd");
  }
  std::string Read() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fault("cannot stat memfd");
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n =
          ::pread(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (n <= 0) Fault("cannot read memfd");
      done += static_cast<std::size_t>(n);
    }
    return text;
  }

 private:
  int fd_;
};

// What the option rules call for: a help request, an option error with its
// message line, or a run over the arguments from `First` on.
struct Outcome {
  enum Kind { Help, OptionError, Run } What = Run;
  std::string Message;
  std::size_t First = 0;
};

Outcome parseOptions(const std::vector<std::string_view>& argv) {
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    if (arg.size() < 2 || arg[0] != '-') return {Outcome::Run, {}, i};
    if (arg == "--") return {Outcome::Run, {}, i + 1};
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    if (name[0] == '-' || name[0] == '=') {
      return {Outcome::OptionError, "bad flag syntax: " + std::string(arg) + "\n", 0};
    }
    if (const std::size_t eq = name.find('=', 1); eq != std::string_view::npos) {
      name = name.substr(0, eq);
    }
    if (name == "h" || name == "help") return {Outcome::Help, {}, 0};
    return {Outcome::OptionError, "flag provided but not defined: -" + std::string(name) + "\n", 0};
  }
  return {Outcome::Run, {}, argv.size()};
}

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

// One rejected argument: its text, the line kind and the message.
struct Rejected {
  std::string_view Arg;
  std::string_view What;  // "decode" or "convert"
  std::string Message;
};

void checkErrorLines(std::string_view err, const std::vector<Rejected>& rejected) {
  Check(err.empty() || err.back() == '\n', "standard error ends with a newline",
        [&] { return Printable(err); });
  std::size_t index = 0;
  for (std::size_t pos = 0; pos < err.size(); ++index) {
    const std::size_t end = err.find('\n', pos);
    const std::string_view line = err.substr(pos, end - pos);
    pos = end + 1;
    Check(index < rejected.size(), "one error line per rejected argument, no more",
          [&] { return Printable(line); });
    const Rejected& want = rejected[index];
    const std::string head = "unable to " + std::string(want.What) + " address ";
    const std::string tail = ": " + want.Message;
    const auto detail = [&] {
      return "argument \"" + Printable(want.Arg) + "\", line \"" + Printable(line) + "\"";
    };
    Check(
        line.starts_with(head) && line.ends_with(tail) && line.size() >= head.size() + tail.size(),
        "an error line has the form and message of its argument", detail);
    const auto arg = unquote(line.substr(head.size(), line.size() - head.size() - tail.size()));
    Check(arg.has_value(), "the argument in an error line is quoted as %q", detail);
    Check(*arg == want.Arg, "the quoted argument reads back as the argument", detail);
  }
  Check(index == rejected.size(), "one error line per rejected argument, no fewer",
        [&] { return Printable(err); });
}

void checkReport(std::string_view out, const std::map<std::string, morbex::common::Output>& want) {
  const auto whole = [&] { return Printable(out); };
  Check(out.ends_with("}\n\n"), "the report ends with \"}\" and two newlines", whole);
  const auto json = nlohmann::ordered_json::parse(out, nullptr, false);
  Check(!json.is_discarded() && json.is_object(), "the report is one JSON object", whole);
  Check(json.size() == want.size(), "the report has one member per distinct accepted argument",
        whole);

  constexpr std::array<std::string_view, 5> members{"ecashaddr", "bitcoincashaddr", "legacy",
                                                    "copay", "hash"};
  const std::string* previous = nullptr;
  auto expected = want.begin();
  for (const auto& [key, value] : json.items()) {
    // std::string compares its bytes as unsigned values.
    Check(previous == nullptr || *previous < key, "report keys ascend by unsigned bytes", key);
    previous = &key;
    Check(key == expected->first, "the report keys are the accepted arguments",
          [&] { return Printable(key) + " instead of " + Printable(expected->first); });
    Check(value.is_object() && value.size() == members.size(),
          "each report value is an object of five members", key);
    std::size_t i = 0;
    for (const auto& [name, text] : value.items()) {
      Check(name == members[i++] && text.is_string(), "report members are five texts in order",
            [&] { return key + ": " + name; });
    }
    const morbex::common::Output& record = expected->second;
    Check(value["ecashaddr"] == record.ECashAddr &&
              value["bitcoincashaddr"] == record.BitcoinCashAddr &&
              value["legacy"] == record.Legacy && value["copay"] == record.Copay &&
              value["hash"] == record.Hash,
          "each report value holds the five forms of its argument", key);
    ++expected;
  }
  Check(out == json.dump(2) + "\n\n", "the report is laid out with two-space indentation", whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Capture out("stdout");
  static const Capture err("stderr");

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
  Check(status == 0 || status == 2, "the exit status is 0 or 2", detail);

  const Outcome outcome = parseOptions(argv);
  switch (outcome.What) {
    case Outcome::Help:
      Check(status == 0 && stdoutText.empty() && stderrText == usageText,
            "a help request writes the usage text alone, with status 0", detail);
      return 0;
    case Outcome::OptionError:
      Check(status == 2 && stdoutText.empty() &&
                stderrText == outcome.Message + std::string(usageText),
            "an option error writes its message and the usage text, with status 2",
            [&] { return detail() + "; want \"" + Printable(outcome.Message) + "\""; });
      return 0;
    case Outcome::Run: break;
  }
  Check(status == 0, "a run ends with status 0", detail);

  std::vector<Rejected> rejected;
  std::map<std::string, morbex::common::Output> accepted;
  for (std::size_t i = outcome.First; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    const auto addr = morbex::address::NewFromString(arg);
    if (!addr) {
      Check(isKnownDecodeMessage(addr.error().Message), "a decode error has a known message",
            addr.error().Message);
      rejected.push_back({arg, "decode", addr.error().Message});
      continue;
    }
    auto record = morbex::common::GetAllFormats(*addr);
    if (!record) {
      Check(record.error().Message == "invalid address size",
            "a conversion error has the known message", record.error().Message);
      rejected.push_back({arg, "convert", record.error().Message});
      continue;
    }
    accepted.insert_or_assign(std::string(arg), std::move(*record));
  }
  checkErrorLines(stderrText, rejected);
  checkReport(stdoutText, accepted);
  return 0;
}
