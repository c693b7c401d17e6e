// The C++ runtime's failure paths in the WebAssembly module, which has no
// exceptions (Debian's wasm32 libc++abi is built without them): a failed
// allocation, a failed libc++ assertion, a pure virtual call and a smashed
// stack trap at once, and the host (the JavaScript layer) reports the trap.
// The runtime's own versions would first format a message for standard
// error, which would bring printf and the WASI file calls into the module
// for a text that nobody reads.
#include <cstddef>
#include <cstdint>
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

// NOLINTBEGIN(readability-identifier-naming): the runtime's own names.
extern "C" {
// libc++abi's last words (a pure virtual call, a failed dynamic_cast
// check), which the standard exception classes' type information reaches.
[[noreturn]] void abort_message(const char* /*format*/, ...) { __builtin_trap(); }
[[noreturn]] void __cxa_pure_virtual() { __builtin_trap(); }

// The stack protector's runtime, which compiler-rt's builtins (128-bit
// division, which multiprecision arithmetic calls) are built to use and
// this wasi-libc lacks. A fixed canary: there is no source of randomness
// without WASI, and the stack lies below the data (--stack-first), where an
// overflow traps.
std::uintptr_t __stack_chk_guard = 0x9e3779b9U;
[[noreturn]] void __stack_chk_fail() { __builtin_trap(); }
}
// NOLINTEND(readability-identifier-naming)
