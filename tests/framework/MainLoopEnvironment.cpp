// Every framework test runs with an application object on the main thread, so that its main loop can
// run timers and deliver posted events headless.
#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

class CMainLoopEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        static int sArgumentCount = 1;
        static char sName[] = "framework_tests";
        static char* sArguments[] = {sName, nullptr};
        mApplication = new QCoreApplication(sArgumentCount, sArguments);
    }
    // Posted events still queued are discarded (and freed) with the application.
    void TearDown() override { delete mApplication; }

private:
    QCoreApplication* mApplication = nullptr;
};

testing::Environment* const sEnvironment = testing::AddGlobalTestEnvironment(new CMainLoopEnvironment);

} // namespace
