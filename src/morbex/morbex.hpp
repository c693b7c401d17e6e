// The whole C++ interface of the morbex library in one include:
//   #include <morbex/morbex.hpp>
// (The C interface is <morbex/morbex.h>.)
// Each unit's header can also be included alone; none of them pulls in the
// libraries morbex is built on (Nettle, GMP, utf8proc), which stay private.
#pragma once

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
