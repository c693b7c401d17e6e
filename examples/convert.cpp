// Converts the address given on the command line into its eCash and legacy
// forms with the installed morbex library.
//   convert bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw
#include <cstdio>

#include <morbex/morbex.hpp>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s address\n", argv[0]);
    return 2;
  }
  const auto addr = morbex::address::NewFromString(argv[1]);
  if (!addr) {
    std::fprintf(stderr, "cannot read %s: %s\n", argv[1], addr.error().Message.c_str());
    return 1;
  }
  const auto forms = morbex::common::GetAllFormats(*addr);
  if (!forms) {
    std::fprintf(stderr, "cannot convert %s: %s\n", argv[1], forms.error().Message.c_str());
    return 1;
  }
  std::printf("ecash:  %s\nlegacy: %s\n", forms->ECashAddr.c_str(), forms->Legacy.c_str());
  return 0;
}
