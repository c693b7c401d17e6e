/* A shared library that says it is libmorbex of the next ABI version: the
   bindings must refuse it at load time, naming both versions. */
#include "morbex/version.h"

const char* morbex_version(void) { return MORBEX_VERSION_TEXT; }
int morbex_abi_version(void) { return MORBEX_ABI_VERSION + 1; }
