// GMP's memory functions for the morbex command.
#pragma once

namespace morbex::platform {

/// Makes GMP call `onFailure` when an allocation it asks for fails,
/// instead of printing "GNU MP: Cannot allocate memory" and aborting.
/// `onFailure` must not return. GMP's memory functions are global to the
/// process, so only a program's own main calls this; the library never
/// does, and leaves the GMP settings of a program that links it alone.
void OnGmpOutOfMemory(void (*onFailure)() noexcept);

}  // namespace morbex::platform
