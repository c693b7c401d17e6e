#include <string_view>
#include <vector>

#include "morbex/cmd/morbex/morbex.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  return morbex::cmd::Run(args, 1, 2);
}
