// Random bytes from the kernel's generator, for identifiers that must not repeat.
#pragma once

#include <cstddef>

namespace platform {

// Fills the buffer with random bytes from getrandom(), falling back to /dev/urandom where the call is
// missing. Returns 0, or the errno of the call that failed.
int getRandomBytes(void* buffer, size_t count);

} // namespace platform
