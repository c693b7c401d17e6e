// Writes random addresses for bench/batch, one per line, in the mixed forms
// of bench/mixed.hpp. Every line is read back with address::NewFromString.
//
// Usage: morbex-genaddrs [COUNT]   (COUNT defaults to 20000)
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "mixed.hpp"
#include "morbex/address/address.hpp"

int main(int argc, char** argv) {
  std::size_t count = 20000;
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [COUNT]\n", argv[0]);
    return 2;
  }
  if (argc == 2) {
    const std::string_view arg = argv[1];
    const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), count);
    if (ec != std::errc() || end != arg.data() + arg.size()) {
      std::fprintf(stderr, "%s: not a count: %s\n", argv[0], argv[1]);
      return 2;
    }
  }

  std::string out;
  for (const std::string& text : morbex::bench::mixedAddresses(count)) {
    if (!morbex::address::NewFromString(text)) {
      std::fprintf(stderr, "%s: generated text does not read back: %s\n", argv[0], text.c_str());
      return 1;
    }
    out.append(text).push_back('\n');
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::perror("write");
    return 1;
  }
  return 0;
}
