// Support for the tests of files, readers and writers: a folder of its own for each test, made under the
// temporary folder and removed with everything in it when the test ends; helpers that make and read files
// without the classes under test; and capture and checks of the log's report lines.
#pragma once

#include "toolbox/CFile.h"

#include "../LogCapture.h"
#include "../TemporaryFolder.h"
#include "../WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CTemporaryFolderTest : public CTestFolderFixture
{
protected:
    CFile fileOf(const std::string& name) const { return CFile(CFilesystemPath(CString(pathOf(name)))); }
    bool existsFile(const std::string& name) const { return std::filesystem::exists(pathOf(name)); }
    CFolder folderOf(const std::string& name) const
    {
        return CFolder(CFilesystemPath(CString(name.empty() ? mFolder : pathOf(name))));
    }
};

// A failed file operation's report: the error line names the source file, the activity and the function,
// and is followed by the file line.
inline void expectFileReport(const std::string& log, const std::string& sourceFile,
                             const std::string& activity, const std::string& function,
                             const std::string& path)
{
    EXPECT_NE(log.find(sourceFile + " - error \""), std::string::npos) << log;
    EXPECT_NE(log.find("\" when " + activity + ", in " + function + "(), line: "), std::string::npos) << log;
    EXPECT_NE(log.find("    File: " + path + "\n"), std::string::npos) << log;
}

inline void expectFolderReport(const std::string& log, const std::string& sourceFile,
                               const std::string& activity, const std::string& function,
                               const std::string& path)
{
    EXPECT_NE(log.find(sourceFile + " - error \""), std::string::npos) << log;
    EXPECT_NE(log.find("\" when " + activity + ", in " + function + "(), line: "), std::string::npos) << log;
    EXPECT_NE(log.find("    Folder: " + path + "\n"), std::string::npos) << log;
}

// Sets environment variables for the life of the object and puts back what was there before.
class CEnvironmentOverride
{
public:
    CEnvironmentOverride() = default;
    CEnvironmentOverride(const CEnvironmentOverride&) = delete;
    CEnvironmentOverride& operator=(const CEnvironmentOverride&) = delete;
    ~CEnvironmentOverride()
    {
        for (const auto& [name, value] : mSaved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // A value of nullptr unsets the variable.
    void set(const std::string& name, const char* value)
    {
        if (mSaved.find(name) == mSaved.end()) {
            const char* old = std::getenv(name.c_str());
            mSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> mSaved;
};

// Waits for a file written by a started program to hold at least lineCount lines, and answers its lines
// (those there are when the wait gives up).
inline std::vector<std::string> waitForLines(const std::string& path, size_t lineCount)
{
    std::vector<std::string> lines;
    testwait::waitUntil([&] {
        lines.clear();
        std::ifstream stream(path);
        std::string line;
        while (std::getline(stream, line))
            lines.push_back(line);
        return lines.size() >= lineCount;
    });
    return lines;
}
