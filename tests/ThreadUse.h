// Which tests run threads. Every test executable creates its threads through the pthread_create of
// ThreadUse.cpp, which counts them, and a listener of both entry points tells after each test whether it
// started a thread (itself or in a death-test child) or ran while another thread of the process woke.
//
// The ThreadSanitizer tree leaves out the test files of tests/thread-free-tests.txt: files none of whose
// tests starts a thread, hands work to one or runs beside one, so that under ThreadSanitizer they could
// report nothing. In the sanitizer tree of `make test` the listener fails any test of a listed file that
// did use a thread, so that the list can't leave out of the thread pass a test that belongs in it. With
// BRINDLEWOOD_THREAD_USE_REPORT naming a folder, each process writes there, for each of its tests, its file
// and whether it used a thread (scripts/list-thread-free-tests reads them).
#pragma once

namespace threaduse {

// The next thread creation of the process fails with the error number, without a thread: the tests of a
// thread that can't be started.
void failNextThreadCreation(int error);

// Called by the entry point before the tests run: installs the listener. A death-test child (deathTestChild)
// tells its parent of the threads it starts instead.
void installListener(bool deathTestChild);

} // namespace threaduse
