// Opening files through POSIX descriptors, with the exclusive whole-file lock that the file reader and
// writer take on open. The lock is an advisory flock(2) lock taken right after open(2); it belongs to the
// open file, so it is released when the descriptor is closed, and a second locked open of the same file,
// from this process or another, waits until then.
#pragma once

#include <sys/types.h>

namespace platform {

// open(2) with close-on-exec added, so that a started application never inherits the descriptor or its
// lock; with exclusiveLock, then flock(LOCK_EX), waiting while another open file holds the lock. Answers
// the descriptor, or -1 with the error number of the failing call in error (a descriptor whose lock
// fails is closed).
int openFile(const char* path, int flags, mode_t mode, bool exclusiveLock, int& error);

} // namespace platform
