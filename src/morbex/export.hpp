// MORBEX_API marks the functions that a shared libmorbex exports. The
// library is compiled with hidden visibility, so nothing else is visible
// outside it; a static libmorbex is unaffected.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define MORBEX_API __attribute__((visibility("default")))
#else
#define MORBEX_API
#endif
