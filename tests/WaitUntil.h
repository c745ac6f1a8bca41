// Waiting in tests for something that another thread, a started program or the main loop brings about:
// the condition is looked at until it holds or a deadline passes, so that a test whose condition never
// comes fails instead of hanging, and one whose condition comes early does not wait on.
#pragma once

#include "platform/MainLoop.h"

#include <chrono>
#include <functional>
#include <thread>

namespace testwait {

// A deadline that only catches a hang, never a slow run: what a test waits for comes in well under a second
// on a quiet machine, but a machine running the sanitizers at a load of thirty or more has stretched that
// past ten seconds. Three minutes, as a processor job's run (tests/jobs/JobTestSupport.h), well inside the
// suites' time limits (tests/CMakeLists.txt). A wait that checks that something does NOT happen passes a
// short time of its own instead.
constexpr double kDefaultTimeoutSeconds = 180.0;

// Answers whether isDone came to answer true within the timeout. On the main thread of a test with an
// application object the main loop runs meanwhile, so that timers fire and posted events and procedures
// arrive; elsewhere the calling thread sleeps a millisecond between looks.
inline bool waitUntil(const std::function<bool()>& isDone, double timeoutSeconds = kDefaultTimeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!isDone()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return isDone();
        // Without an application object this answers at once.
        if (platform::isMainThread() &&
            platform::runMainLoopUntil(isDone, std::chrono::duration<double>(deadline - now).count()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testwait
