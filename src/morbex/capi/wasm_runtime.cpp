// The C++ runtime's failure paths in the WebAssembly module, which has no
// exceptions (Debian's wasm32 libc++abi is built without them): a failed
// allocation and a failed libc++ assertion trap at once, and the host (the
// JavaScript layer) reports the trap. libc++'s own versions would first
// format a message for standard error, which would bring printf and the
// WASI file calls into the module for a text that nobody reads.
#include <cstddef>
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) __builtin_trap();
  return memory;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t /*size*/) noexcept { std::free(memory); }

// Replaceable in libc++: what its assertions call.
_LIBCPP_BEGIN_NAMESPACE_STD
void __libcpp_verbose_abort(const char* /*format*/, ...) { __builtin_trap(); }
_LIBCPP_END_NAMESPACE_STD
