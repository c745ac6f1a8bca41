// Support for the tests of the older URL, file and folder objects: a folder of its own for each test,
// removed with everything in it when the test ends; helpers that make and read files without the classes
// under test; and capture and checks of what the log writes.
#pragma once

#include "framework/CFileX.h"
#include "framework/CFolderX.h"

#include "../LogCapture.h"
#include "../TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>

class CScratchFolderTest : public CTestFolderFixture
{
protected:
    CURLX urlOf(const std::string& name, bool isDirectory = false) const
    {
        return CURLX(CString(pathOf(name)), isDirectory, CURLX::kPathStylePOSIX);
    }
    CFileX fileOf(const std::string& name) const { return CFileX(urlOf(name)); }
    CFolderX folderOf(const std::string& name) const { return CFolderX(urlOf(name, true)); }

    bool existsItem(const std::string& name) const
    {
        struct stat status;
        return ::lstat(pathOf(name).c_str(), &status) == 0;
    }
    mode_t modeOf(const std::string& name) const
    {
        struct stat status;
        return (::stat(pathOf(name).c_str(), &status) == 0) ? (status.st_mode & 07777) : 0;
    }
    // Whether the file system under the folder keeps user extended attributes (file comments).
    bool keepsComments() const
    {
        makeFile(".probe", "");
        bool keeps = ::setxattr(pathOf(".probe").c_str(), "user.probe", "1", 1, 0) == 0;
        std::filesystem::remove(pathOf(".probe"));
        return keeps;
    }
};

inline size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}

// One error line naming the source file, the activity and the function.
inline void expectOneError(const std::string& log, const std::string& sourceFile, const std::string& activity,
                           const std::string& function)
{
    EXPECT_EQ(countOf(log, "*** ERROR ***"), 1u) << log;
    EXPECT_NE(log.find(sourceFile + " - error \""), std::string::npos) << log;
    EXPECT_NE(log.find("\" when " + activity + ", in " + function + "(), line: "), std::string::npos) << log;
}

// A failed file operation's report: the activity names the file, and the path line follows.
inline void expectFileXReport(const std::string& log, const std::string& activity,
                              const std::string& function, const std::string& name, const std::string& path)
{
    expectOneError(log, "CFileX.cpp", activity + " for file \"" + name + "\"", function);
    EXPECT_NE(log.find("    File: " + path + "\n"), std::string::npos) << log;
}

inline void expectFolderXReport(const std::string& log, const std::string& activity,
                                const std::string& function, const std::string& name, const std::string& path,
                                const std::string& sourceFile = "CFolderX.cpp")
{
    expectOneError(log, sourceFile, activity + " for folder \"" + name + "\"", function);
    EXPECT_NE(log.find("    Folder: " + path + "\n"), std::string::npos) << log;
}
