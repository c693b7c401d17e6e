// The whole C++23 interface of the morbex library in one include:
//   #include <morbex/morbex.hpp>
// Each unit's header can also be included alone; none of them pulls in the
// libraries morbex is built on (Nettle, utf8proc, Boost), which stay private.
//
// This interface is source-compatible within the versions that
// find_package(morbex) accepts, not ABI-stable: its records hold standard
// types (std::expected, std::span) whose layout may change between
// compiler releases, so it comes as the static library libmorbex.a only,
// to be built with the program. The stable ABI is the C interface of the
// shared library: <morbex/morbex.h>, and <morbex/stable.hpp> over it for
// C++17 and later.
#pragma once

// MORBEX_VERSION_MAJOR, _MINOR, _PATCH and _TEXT.
#include "morbex/version.h"

#include "morbex/error.hpp"

#include "morbex/baseconv/baseconv.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/legacy/legacy.hpp"

#include "morbex/address/address.hpp"
#include "morbex/address/describe.hpp"
#include "morbex/address/diagnose.hpp"
#include "morbex/address/script.hpp"

#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/common/convert.hpp"
