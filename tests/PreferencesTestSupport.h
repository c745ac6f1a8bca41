// Support for the tests that read and write preferences: each test gets a configuration folder of its own
// (XDG_CONFIG_HOME points into a new temporary folder, removed when the test ends), so that no test ever
// touches the user's real settings, and starts with no domain in memory, as a new process does.
#pragma once

#include "FileBytes.h"
#include "platform/PreferencesDomain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

class CPreferencesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string((base != nullptr) && (*base != 0) ? base : "/tmp") + "/brindlewood-prefs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        ::setenv("XDG_CONFIG_HOME", (mFolder + "/config").c_str(), 1);
        platform::discardPreferencesDomains();
    }
    void TearDown() override
    {
        platform::discardPreferencesDomains();
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
    }

    // The file of a domain (the current application's for an empty identifier).
    static std::string domainPath(const std::string& applicationID = std::string())
    {
        return platform::getPreferencesFilePath(applicationID);
    }
    static bool exists(const std::string& path)
    {
        struct stat status;
        return ::stat(path.c_str(), &status) == 0;
    }
    static std::string contentsOf(const std::string& path) { return testfiles::sFileBytes(path); }
    // Writes a domain file as another process would: a whole new file.
    static void writeDomainFile(const std::string& applicationID, const std::string& body)
    {
        std::string path = domainPath(applicationID);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::string temporary = path + ".other";
        {
            std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
            stream << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << body
                   << "</dict></plist>\n";
        }
        std::filesystem::rename(temporary, path);
    }

    // Runs a Python check on the file (its path is sys.argv[1]); answers its output, or "skipped" when
    // Python is missing.
    static std::string runPython(const std::string& script, const std::string& path)
    {
        ::setenv("BRINDLEWOOD_PYTHON_SCRIPT", script.c_str(), 1);
        std::FILE* pipe = ::popen(("python3 -c \"$BRINDLEWOOD_PYTHON_SCRIPT\" '" + path + "'").c_str(), "r");
        if (pipe == nullptr)
            return "skipped";
        std::string output;
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            output += buffer;
        int status = ::pclose(pipe);
        if (WIFEXITED(status) && (WEXITSTATUS(status) == 127))
            return "skipped";
        return output;
    }

    std::string mFolder;
};
