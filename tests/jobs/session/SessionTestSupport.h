// Support for the session tests: each test gets a folder of its own for session files and fresh
// preferences (the recent items and the sessions' own preferences live there), a listener that records
// the events a session sends it, and Python's plistlib as the independent reader of written files.
#pragma once

#include "../../FileBytes.h"
#include "../../PreferencesTestSupport.h"

#include "framework/CEvent.h"
#include "framework/CFileX.h"
#include "framework/CRecentItemsRegistry.h"
#include "jobs/session/CSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace sessiontest {

// Records every event it is sent; answers each with a chosen result.
class CSessionRecordingListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        mKinds.push_back(event.getKind());
        if (event.getKind() == kSessionModifiedEventKind)
            mModifiedFlags.push_back(
                UInt32(event.getParameter(kSessionModifiedParameter, kEventParameterTypeUInt32, 4)));
        return mAnswer;
    }
    size_t count(OSType kind) const
    {
        size_t n = 0;
        for (OSType each : mKinds)
            n += (each == kind) ? 1 : 0;
        return n;
    }

    std::vector<OSType> mKinds;
    std::vector<UInt32> mModifiedFlags;
    UInt64 mAnswer = 0;
};

class CSessionTest : public CPreferencesTest
{
protected:
    void SetUp() override
    {
        CPreferencesTest::SetUp();
        CRecentItemsRegistry::unload();
        CRecentItemsRegistry::addCategory(kSessionRecentItemsCategory, "Sessions");
        std::filesystem::create_directories(mFolder + "/docs");
    }
    void TearDown() override
    {
        CRecentItemsRegistry::unload();
        CPreferencesTest::TearDown();
    }

    std::string docPath(const std::string& name) const { return mFolder + "/docs/" + name; }
    CFileX docFile(const std::string& name) const
    {
        return CFileX(CURLX(CString(docPath(name)), false, CURLX::kPathStylePOSIX));
    }
    static std::string readFile(const std::string& path) { return testfiles::sFileBytes(path); }
    static void writeFile(const std::string& path, const std::string& contents)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    }
    // The names in the documents folder.
    std::vector<std::string> docNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder + "/docs"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool isRecentDocument(const std::string& path)
    {
        for (UInt32 i = 0; i < CRecentItemsRegistry::getItemCount(kSessionRecentItemsCategory); i++)
            if (CRecentItemsRegistry::getItemFile(kSessionRecentItemsCategory, i)
                    .getURL()
                    .getFilesystemPath()
                    .getUTF8String() == path)
                return true;
        return false;
    }

    // Runs the Python script with the file's path as sys.argv[1] after "import plistlib, sys" and answers
    // what it printed. A missing or failing interpreter fails the test.
    std::string runPython(const std::string& script, const std::string& path) const
    {
        std::string scriptPath = mFolder + "/check.py";
        std::ofstream(scriptPath) << "import plistlib, sys\n" << script;
        std::FILE* pipe = ::popen(("/usr/bin/python3 '" + scriptPath + "' '" + path + "' 2>&1").c_str(), "r");
        if (pipe == nullptr) {
            ADD_FAILURE() << "could not start /usr/bin/python3";
            return std::string();
        }
        std::string output;
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            output += buffer;
        int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0)) << output;
        return output;
    }
};

} // namespace sessiontest
