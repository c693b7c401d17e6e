#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "morbex/address/address.hpp"
#include "morbex/cmd/common/common.hpp"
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

int runCommand(std::span<const std::string_view> argv, int outFd, int errFd) {
  const Parsed parsed = parseOptions(argv, errFd);
  if (parsed.Exit) return *parsed.Exit;
  const auto addresses = argv.subspan(std::min(parsed.FirstAddress, argv.size()));

  std::vector<common::Entry> entries;
  entries.reserve(addresses.size());
  for (const std::string_view arg : addresses) {
    const auto addr = address::NewFromString(arg);
    if (!addr) {
      errorLine(errFd, "decode", arg, addr.error());
      continue;
    }
    auto record = common::GetAllFormats(*addr);
    if (!record) {
      errorLine(errFd, "convert", arg, record.error());
      continue;
    }
    entries.push_back({arg, std::move(*record)});
  }

  // One member per distinct argument, in ascending order of the key bytes
  // (std::string_view compares them as unsigned). A repeated argument gives
  // an equal record each time, so whichever is kept is the same.
  std::ranges::sort(entries, {}, &common::Entry::Key);
  const auto repeated = std::ranges::unique(entries, {}, &common::Entry::Key);
  entries.erase(repeated.begin(), repeated.end());

  // The report ends with an empty line: one more newline after the JSON.
  std::string report = common::FormatReport(entries, 1);
  report.push_back('\n');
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
