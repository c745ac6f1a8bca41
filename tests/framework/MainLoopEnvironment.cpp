// Every framework test runs with an application object on the main thread, so that its main loop can
// run timers and deliver posted events headless. It is a GUI application on Qt's offscreen platform, so
// that the clipboard works without a display.
#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

class CMainLoopEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        static int sArgumentCount = 1;
        static char sName[] = "framework_tests";
        static char* sArguments[] = {sName, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        mApplication = new QGuiApplication(sArgumentCount, sArguments);
    }
    // Posted events still queued are discarded (and freed) with the application.
    void TearDown() override { delete mApplication; }

private:
    QGuiApplication* mApplication = nullptr;
};

testing::Environment* const sEnvironment = testing::AddGlobalTestEnvironment(new CMainLoopEnvironment);

} // namespace
