#include "morbex/platform/gmp_memory.hpp"

#include <gmp.h>

#include <cstdlib>

namespace morbex::platform {

namespace {

// The GMP manual leaves the outcome of a longjmp or a C++ exception out of
// an allocation function undefined, so the handler ends the process from
// here and nothing unwinds through GMP's frames.
void (*handler)() noexcept = nullptr;

[[noreturn]] void outOfMemory() noexcept {
  handler();
  std::abort();  // only if the handler broke its promise not to return
}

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

}  // namespace

void OnGmpOutOfMemory(void (*onFailure)() noexcept) {
  handler = onFailure;
  mp_set_memory_functions(allocate, reallocate, release);
}

}  // namespace morbex::platform
