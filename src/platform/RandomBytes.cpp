/*
 * Fills a buffer from the kernel's random source, looping over short reads and turning to the
 * device file for whatever remains when the system call is missing.
 */
#include "platform/RandomBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace platform {

static int sReadURandom(unsigned char* bytes, size_t count)
{
    int descriptor = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    int error = 0;
    size_t done = 0;
    while (done < count) {
        ssize_t result = ::read(descriptor, bytes + done, count - done);
        if (result > 0)
            done += size_t(result);
        else if (result == 0) {
            // End of file sets no errno, so an error is chosen here.
            error = EIO;
            break;
        } else if (errno != EINTR) {
            // Saved before close, which may overwrite errno.
            error = errno;
            break;
        }
    }
    ::close(descriptor);
    return error;
}

int getRandomBytes(void* buffer, size_t count)
{
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        // May deliver fewer bytes than asked; the loop continues after those received and retries
        // when a signal interrupts.
        ssize_t result = ::getrandom(bytes + done, count - done, 0);
        if (result > 0)
            done += size_t(result);
        else if (result == 0)
            return EIO;
        else if (errno == ENOSYS)
            return sReadURandom(bytes + done, count - done);
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace platform
