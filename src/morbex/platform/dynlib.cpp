#include "morbex/platform/dynlib.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace morbex::platform {

namespace {

[[noreturn]] void die(const char* what, const char* name, const char* detail) {
  for (const char* part : {"morbex: ", what, name, ": ", detail, "\n"}) {
    (void)!::write(STDERR_FILENO, part, std::strlen(part));
  }
  std::abort();
}

}  // namespace

void* LoadSymbol(const char* soname, const char* symbol) noexcept {
  // Libraries stay loaded until the process ends; a second dlopen of the
  // same name only returns the handle of the first.
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) die("cannot load ", soname, ::dlerror());
  void* address = ::dlsym(library, symbol);
  if (address == nullptr) die("cannot find ", symbol, ::dlerror());
  return address;
}

}  // namespace morbex::platform
