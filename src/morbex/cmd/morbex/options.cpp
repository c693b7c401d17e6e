/*
 * Scans the arguments from the front until one settles the outcome: an address or "--" gives an
 * index, an option gives an exit status after its text has gone to errFd.
 */
#include "morbex/cmd/morbex/options.hpp"

#include <string>

#include "morbex/cmd/morbex/output.hpp"

namespace morbex::cmd::internal {

namespace {

void usage(int errFd, std::string_view program) {
  std::string text = "Usage of ";
  text.append(program).append(":\n  ./morbex address ...\n");
  (void)writeAll(errFd, text);
}

}  // namespace

Parsed parseOptions(std::span<const std::string_view> argv, int errFd) {
  const std::string_view program = argv.empty() ? "morbex" : argv[0];
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string_view arg = argv[i];
    // An empty argument or a lone "-" counts as an address.
    if (arg.size() < 2 || arg[0] != '-') return {i, std::nullopt};
    if (arg == "--") return {i + 1, std::nullopt};

    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    // The name has at least one character here, since "-" and "--" have already returned.
    if (name[0] == '-' || name[0] == '=') {
      std::string text = "bad flag syntax: ";
      text.append(arg).append("\n");
      (void)writeAll(errFd, text);
      usage(errFd, program);
      return {0, 2};
    }
    // Drops a value, so "--help=x" is looked up as "help".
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

}  // namespace morbex::cmd::internal
