// Running programs: found by their executable among the processes only when exactly one runs it, and
// launched from an argument vector with the record naming what was started.
#include "framework/CMacOSApplication.h"
#include "platform/Workspace.h"

#include "../TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace {

// A copy of sleep under a name of the test's own, so that no other process runs the same executable.
class RunningApp : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        mProgram = pathOf("brindlewood-test-sleeper");
        std::error_code error;
        std::filesystem::copy_file("/bin/sleep", mProgram, error);
        if (error)
            GTEST_SKIP() << "no /bin/sleep to copy";
    }
    void TearDown() override
    {
        for (int process : mStarted)
            ::kill(process, SIGKILL);
        CTestFolderFixture::TearDown();
    }

    int start()
    {
        int error = 0, process = 0;
        EXPECT_TRUE(platform::startProgram({mProgram, "30"}, error, &process)) << error;
        if (process != 0)
            mStarted.push_back(process);
        return process;
    }

    std::string mProgram;
    std::vector<int> mStarted;
};

TEST_F(RunningApp, IsFoundOnlyWhenExactlyOneProcessRunsTheProgram)
{
    SRunningApp none{CString(mProgram)};
    EXPECT_EQ(none.mProcessIdentifier, 0);
    EXPECT_EQ(none.mFolder, CFolderX());

    int process = start();
    ASSERT_NE(process, 0);
    SRunningApp one{CString(mProgram)};
    EXPECT_EQ(one.mProcessIdentifier, process);
    EXPECT_EQ(one.mFolder.getPath().getUTF8String(), std::filesystem::canonical(mProgram).string());

    start();
    SRunningApp two{CString(mProgram)};
    EXPECT_EQ(two.mProcessIdentifier, 0);
    EXPECT_EQ(two.mFolder, CFolderX());
}

TEST_F(RunningApp, LaunchNamesTheStartedProcessOrNothing)
{
    // A name with shell syntax in it is one program name, never a command line.
    std::string marker = pathOf("ran");
    for (const std::string& missing : {pathOf("absent"), std::string("true; touch ") + marker}) {
        SRunningApp app;
        app.launch(CString(missing));
        EXPECT_EQ(app.mProcessIdentifier, 0) << missing;
        EXPECT_EQ(app.mFolder, CFolderX()) << missing;
    }

    // sleep without an operand stops at once, but the record names what was started.
    SRunningApp app;
    app.launch(CString(mProgram));
    EXPECT_GT(app.mProcessIdentifier, 0);
    EXPECT_EQ(app.mFolder.getPath().getUTF8String(), std::filesystem::canonical(mProgram).string());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

} // namespace
