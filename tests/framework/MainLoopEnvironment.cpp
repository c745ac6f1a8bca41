// Every framework test runs with an application object on the main thread, so that its main loop can
// run timers and deliver posted events headless. It is the graphical kind, so that the clipboard and the
// font database work without a display.
#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

namespace {

class CMainLoopEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        sApplication = new platform::CHeadlessApplication("framework_tests",
                                                          platform::CHeadlessApplication::kKindGraphical);
    }
    // Posted events still queued are discarded (and freed) with the application.
    void TearDown() override { delete sApplication; }

private:
    // Not owned by a smart pointer, and not by the environment: a death-test child that calls exit() runs
    // no TearDown, and an application object destroyed from the exit handlers crashes in Qt. It is left
    // to the process's end, still reachable so that the leak checker does not report it.
    static inline platform::CHeadlessApplication* sApplication = nullptr;
};

testing::Environment* const sEnvironment = testing::AddGlobalTestEnvironment(new CMainLoopEnvironment);

} // namespace
