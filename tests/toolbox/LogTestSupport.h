// Helpers for tests that read what the log wrote: a scratch folder, a pinned clock and time zone, and
// standard output sent to a file.
#pragma once

#include "../FileBytes.h"
#include "toolbox/CFile.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"
#include "toolbox/Date.h"

#include "../TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logtest {

// Tuesday, March 5, 2024 2:07:09pm UTC, and the stamp of lines logged then.
constexpr Float64 kPinnedTime = 731340429.0;
constexpr const char* kPinnedStamp = "Mar 5, 2024 2:07pm";

// Time stamps read kPinnedTime (for the next fifty seconds) in UTC.
inline void pinClock()
{
    setenv("TZ", "UTC", 1);
    tzset();
    setCurrentUniversalTime(kPinnedTime);
}

// A folder for this run's files. Death-test children run in a new process and find the same folder in
// the environment; only the process that made it removes it.
inline const std::string& scratchFolder()
{
    static const char* const kVariable = "BRINDLEWOOD_TEST_SCRATCH";
    struct SFolder
    {
        std::string mPath;
        bool mOwned = false;
        SFolder()
        {
            if (const char* inherited = std::getenv(kVariable))
                mPath = inherited;
            else {
                mPath = makeTemporaryFolder();
                mOwned = !mPath.empty();
                if (mOwned)
                    setenv(kVariable, mPath.c_str(), 1);
            }
        }
        ~SFolder()
        {
            if (mOwned)
                removeTemporaryFolder(mPath);
        }
    };
    static SFolder folder;
    return folder.mPath;
}

inline std::string scratchPath(const std::string& name)
{
    return scratchFolder() + "/" + name;
}

inline CLogFile openLog(const std::string& path)
{
    return CLogFile(CFile(CFilesystemPath(CString(path))));
}

inline std::string readFile(const std::string& path)
{
    return testfiles::sFileBytes(path);
}

inline std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream stream(path, std::ios::binary);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Sends standard output to a new file (in a death-test child, before it logs).
inline void sendStandardOutputTo(const std::string& path)
{
    std::fflush(stdout);
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(descriptor, STDOUT_FILENO);
    close(descriptor);
}

// Ends a death-test child that finished what it was to do.
[[noreturn]] inline void endChild()
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}

} // namespace logtest
