// The threads that searches run their workers on, kept from search to search.
//
// A search makes its workers anew each time, one per processor, and a new thread costs 100 µs or more
// before it runs (its stack mapped, its pages touched, a processor woken for it), made one after the other
// on the caller's thread: for a search of a few milliseconds, the last worker would start when the first
// is half done. So each thread, once made, stays and waits for its next worker.
#pragma once

#include <atomic>

namespace MASESearchThreads {

// Calls the procedure on a waiting thread, making another when every one is busy, and returns at once.
// Once the procedure has returned and the thread waits again, sets done (with release): the last use of
// anything of the caller's, which may go then. False when no thread could be made (the failure is
// logged); the procedure is then not called. The procedure must not wait for the caller's thread.
bool run(void (*procedure)(void* userData), void* userData, std::atomic<bool>& done);

} // namespace MASESearchThreads
