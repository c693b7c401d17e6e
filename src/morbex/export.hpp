// MORBEX_API marks the functions of the C++23 interface. That interface
// comes as a static library only (it is source-compatible, not
// ABI-stable), compiled with hidden visibility, so the mark gives them no
// visibility of their own: linked into a program's shared library they stay
// inside it. The ABI of the shared libmorbex is the C interface,
// <morbex/morbex.h>, whose functions carry MORBEX_C_API.
#pragma once

#define MORBEX_API
