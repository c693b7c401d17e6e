#include "morbex/platform/gmp_memory.hpp"

#include <gmp.h>

#include <cstdlib>

namespace morbex::platform {

namespace {

// What a failed allocation calls, set once by the program's main before GMP
// allocates anything. The GMP manual leaves the outcome of a longjmp or a
// C++ exception out of an allocation function undefined, so the handler
// ends the process there and nothing unwinds through GMP's frames.
void (*handler)() noexcept = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

[[noreturn]] void outOfMemory() noexcept {
  handler();
  std::abort();  // only if the handler broke its promise not to return
}

// GMP's memory functions have the C allocator's form: malloc, realloc and
// free are what they stand for.
// NOLINTBEGIN(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
void* allocate(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr && size != 0) outOfMemory();
  return block;
}

void* reallocate(void* block, std::size_t /*oldSize*/, std::size_t newSize) {
  void* grown = std::realloc(block, newSize);
  if (grown == nullptr && newSize != 0) outOfMemory();
  return grown;
}

void release(void* block, std::size_t /*size*/) { std::free(block); }
// NOLINTEND(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)

}  // namespace

void OnGmpOutOfMemory(void (*onFailure)() noexcept) {
  handler = onFailure;
  mp_set_memory_functions(allocate, reallocate, release);
}

}  // namespace morbex::platform
