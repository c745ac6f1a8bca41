// The environment of a test executable whose tests need an application object on the main thread (so that
// timers fire and posted events reach their handlers) and the user's data, settings and state folders in a
// scratch folder of the run (so that no test ever touches the user's real library or settings). The
// folders must be set before anything asks for them (the well-known folders are found once per process):
// an executable makes its CScratchHome as a static object.
#pragma once

#include "platform/HeadlessApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace testenvironment {

class CScratchHome
{
public:
    // The variable that hands the folder to death-test children, and the folder name's stem.
    CScratchHome(const char* variable, const char* stem)
    {
        // Death-test children find the folder of their parent in the environment.
        if (const char* inherited = std::getenv(variable)) {
            mPath = inherited;
            return;
        }
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string((base != nullptr) && (*base != 0) ? base : "/tmp") +
                              "/brindlewood-" + std::string(stem) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mPath = pattern;
        mOwned = true;
        ::setenv(variable, mPath.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (mPath + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (mPath + "/config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (mPath + "/state").c_str(), 1);
        std::filesystem::create_directories(mPath + "/data");
    }
    ~CScratchHome()
    {
        if (mOwned) {
            std::error_code error;
            std::filesystem::remove_all(mPath, error);
        }
    }

private:
    std::string mPath;
    bool mOwned = false;
};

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
