/*
 * Opens a descriptor and optionally locks it, starting either call again when a signal interrupts
 * it, so EINTR never reaches the caller from them.
 */
#include "platform/FileDescriptors.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

int openFile(const char* path, int flags, mode_t mode, bool exclusiveLock, int& error)
{
    int descriptor;
    do
        descriptor = ::open(path, flags | O_CLOEXEC, mode);
    while ((descriptor < 0) && (errno == EINTR));
    if (descriptor < 0) {
        error = errno;
        return -1;
    }

    if (exclusiveLock) {
        int result;
        do
            result = ::flock(descriptor, LOCK_EX);
        while ((result != 0) && (errno == EINTR));
        if (result != 0) {
            // Saved before the close, which may itself change errno.
            error = errno;
            ::close(descriptor);
            return -1;
        }
    }
    error = 0;
    return descriptor;
}

} // namespace platform
