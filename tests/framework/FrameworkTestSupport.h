// Helpers for tests of events, jobs and timers: running the main loop headless until something happened,
// and a handler that records what reaches it.
#pragma once

#include "../WaitUntil.h"
#include "framework/CEvent.h"
#include "platform/MainLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace frameworktest {

// Runs the main loop until isDone answers true or the timeout has passed; answers isDone.
inline bool runUntil(const std::function<bool()>& isDone,
                     double timeoutSeconds = testwait::kDefaultTimeoutSeconds)
{
    return platform::runMainLoopUntil(isDone, timeoutSeconds);
}

// Runs the main loop for a while.
inline void runFor(double seconds)
{
    platform::runMainLoopUntil([] { return false; }, seconds);
}

// What a handler received: the event's kind, whether it came on the main thread, and the parameters
// the tests look at.
struct SReceived
{
    OSType mKind;
    bool mOnMainThread;
    void* mObject;
};

// Records every event; optionally runs an action on each, and answers a fixed result.
class CRecordingHandler : public CEventHandler
{
public:
    explicit CRecordingHandler(OSType objectKey = 0) : mObjectKey(objectKey) {}

    UInt64 handleEvent(const CEvent& event) override
    {
        void* object = ((mObjectKey != 0) && event.hasParameter(mObjectKey))
                           ? event.getObjectParameter(mObjectKey)
                           : nullptr;
        mReceived.push_back({event.getKind(), platform::isMainThread(), object});
        if (mAction)
            mAction(event);
        return mResult;
    }

    OSType mObjectKey;
    std::vector<SReceived> mReceived;
    std::function<void(const CEvent&)> mAction;
    UInt64 mResult = 0;
};

} // namespace frameworktest
