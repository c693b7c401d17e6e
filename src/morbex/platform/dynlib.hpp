// Shared libraries loaded on first use instead of at start: a run that has
// nothing to convert then maps no library but the C library, and starts
// about as fast as a program that does nothing.
#pragma once

namespace morbex::platform {

/// The address of `symbol` in the shared library `soname`, which is loaded
/// on first use. A library or symbol that cannot be found ends the process
/// with a message on standard error, as the dynamic loader does for a
/// library linked the usual way: it means a broken installation, not a
/// failure any caller could handle.
[[nodiscard]] void* LoadSymbol(const char* soname, const char* symbol) noexcept;

/// LoadSymbol, typed: `Load<decltype(function)>(soname, name)`. The
/// library's declaration supplies only the type; naming it in decltype
/// makes no reference to the symbol, which is not linked.
template <typename Fn>
[[nodiscard]] Fn* Load(const char* soname, const char* symbol) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym's documented use.
  return reinterpret_cast<Fn*>(LoadSymbol(soname, symbol));
}

}  // namespace morbex::platform
