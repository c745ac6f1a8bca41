// Support for the tests of process settings, presets and naming options: each test runs with settings of
// its own (a fresh preferences folder) and with the program-wide lists that read them (open-with
// applications, naming options, presets) forgotten, as at the start of a process. Preference files are
// read back with Python's plistlib, an independent reader.
#pragma once

#include "../../PreferencesTestSupport.h"

#include "framework/CFolderX.h"
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "processing/plugins/CAudioPluginRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>

class CProcessSettingsTest : public CPreferencesTest
{
protected:
    void SetUp() override
    {
        CPreferencesTest::SetUp();
        forgetLists();
        CAudioPluginRegistry::resetForTesting();
    }
    void TearDown() override
    {
        forgetLists();
        CPreferencesTest::TearDown();
    }

    static void forgetLists()
    {
        CMediaAssetProcessSettingsPreset::unload();
        CNamingOptionsRegistry::unload();
        COpenWithApplicationsRegistry::unload();
    }

    // A new folder below the test's own.
    CFolderX makeFolder(const std::string& name) const
    {
        std::string path = mFolder + "/" + name;
        std::filesystem::create_directories(path);
        return CFolderX(CURLX(CString(path), true, CURLX::kPathStylePOSIX));
    }

    // A stand-in application (an executable script) at the path below the test's folder, added to the
    // open-with registry.
    CFolderX* addApplication(const std::string& relativePath) const
    {
        std::string path = mFolder + "/apps/" + relativePath;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        ::chmod(path.c_str(), 0755);
        COpenWithApplicationsRegistry::addOpenWithApplication(
            CFolderX(CURLX(CString(path), false, CURLX::kPathStylePOSIX)));
        return COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(
            COpenWithApplicationsRegistry::getNumOpenWithApplications() - 1);
    }

    // Runs /usr/bin/python3 with the script (the preferences file is sys.argv[1]) and answers what it
    // printed. A missing or failing interpreter fails the test.
    std::string readPreferencesWithPython(const std::string& script) const
    {
        std::string path = domainPath();
        std::string scriptPath = mFolder + "/check.py";
        std::ofstream(scriptPath) << "import plistlib, sys\nwith open(sys.argv[1], 'rb') as f:\n"
                                     "    prefs = plistlib.load(f)\n"
                                  << script;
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
