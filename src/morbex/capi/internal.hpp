// The C interface's batch call on either of its ways, for the tests that
// check that both write the same bytes whatever the build would choose.
// Private to the library.
#pragma once

#include <cstddef>

namespace morbex::capi::internal {

/// morbex_get_all_formats_joined, one text after another, or (`inLanes`)
/// with the checksums of several texts hashed together in the four lanes
/// of platform::DoubleSha256Quad, which the call takes where they pay.
[[nodiscard]] int joinedFormats(bool inLanes, const char* const* texts, const std::size_t* lengths,
                                std::size_t count, std::size_t members, char* out,
                                std::size_t out_size, std::size_t* out_used, int* codes) noexcept;

}  // namespace morbex::capi::internal
