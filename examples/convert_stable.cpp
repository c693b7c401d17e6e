// Converts the address given on the command line into its eCash and legacy
// forms with <morbex/stable.hpp>: C++17, the shared morbex library.
//   convert-stable bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw
#include <morbex/stable.hpp>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s address\n", argv[0]);
    return 2;
  }
  try {
    const auto forms = morbex::stable::GetAllFormats(argv[1]);
    std::printf("ecash:  %s\nlegacy: %s\n", forms.ECashAddr.c_str(), forms.Legacy.c_str());
  } catch (const morbex::stable::Error& e) {
    std::fprintf(stderr, "cannot convert %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
