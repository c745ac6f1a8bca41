// The environment of a test executable whose tests need an application object on the main thread (so that
// timers fire and posted events reach their handlers) and the user's folders in a scratch folder of the run
// whose path its tests read (ScratchHome.h): such an executable makes its CScratchHome as a static object.
#pragma once

#include "ScratchHome.h"
#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

namespace testenvironment {

class CMainLoopEnvironment : public testing::Environment
{
public:
    explicit CMainLoopEnvironment(const char* applicationName) : mApplicationName(applicationName) {}
    void SetUp() override
    {
        sApplication =
            new platform::CHeadlessApplication(mApplicationName, platform::CHeadlessApplication::kKindCore);
    }
    void TearDown() override { delete sApplication; }

private:
    // Not owned by a smart pointer, and not by the environment: a death-test child that calls exit() runs
    // no TearDown, and an application object destroyed from the exit handlers crashes in Qt. It is left
    // to the process's end, still reachable so that the leak checker does not report it.
    static inline platform::CHeadlessApplication* sApplication = nullptr;
    const char* mApplicationName;
};

} // namespace testenvironment
