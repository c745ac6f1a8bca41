// Fixtures that cost more to make than to read (other tools' files of every layout, this program's own
// outputs read back as sources, and the decodes that vouch for them), made once a run and shared by every
// test process of it: the long tables run as many processes (a share of a suite each,
// tests/SuiteTests.cmake), and each of them made the same files again.
//
// A fixture is a folder named by what makes it. The first process that asks for it makes it, under a lock,
// in a folder of its own that is renamed into place once whole; the others wait for the lock and read it.
// The folders live in BRINDLEWOOD_TEST_FIXTURES, which `make test` makes new for each run and removes after
// it; a test executable run by hand keeps them in a folder of its own for its run.
#pragma once

#include "TemporaryFolder.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sharedfixtures {

namespace internal {

// The folder of this process's run: the runner's, else one of the process's own, removed at its end.
inline const std::string& storeFolder()
{
    struct SOwnStore
    {
        std::string mPath;
        ~SOwnStore()
        {
            if (!mPath.empty())
                removeTemporaryFolder(mPath);
        }
    };
    static SOwnStore own;
    static const std::string folder = [] {
        const char* given = std::getenv("BRINDLEWOOD_TEST_FIXTURES");
        if ((given != nullptr) && (*given != 0))
            return std::string(given);
        own.mPath = makeTemporaryFolder();
        return own.mPath;
    }();
    return folder;
}

// What built the executable, so that a store kept past a build never hands one build's fixture to another:
// the size and modification time of the running executable.
inline std::string executableIdentity()
{
    struct stat status = {};
    if (::stat("/proc/self/exe", &status) != 0)
        return "unknown";
    return std::to_string(status.st_size) + "-" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec);
}

// The key as a file name: its letters and digits, and a hash of the whole key, so that two keys that differ
// only in other characters name two folders.
inline std::string folderName(const std::string& key)
{
    std::string name = executableIdentity() + "-";
    for (const char c : key)
        name += (std::isalnum(static_cast<unsigned char>(c)) || (c == '.') || (c == '-')) ? c : '_';
    return name + "-" + std::to_string(std::hash<std::string>()(key));
}

} // namespace internal

// The folder of the fixture the key names (the recipe and everything that changes what it makes): make
// fills the folder it is given and answers whether it could. Answers an empty text when it could not, and
// the next process to ask tries again.
inline std::string fixtureFolder(const std::string& key, const std::function<bool(const std::string&)>& make)
{
    const std::string& store = internal::storeFolder();
    if (store.empty())
        return std::string();
    std::filesystem::create_directories(store);
    const std::string folder = store + "/" + internal::folderName(key);
    const int lock = ::open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return std::string();
    while ((::flock(lock, LOCK_EX) != 0) && (errno == EINTR)) {
    }
    std::string answer;
    if (std::filesystem::is_directory(folder)) {
        answer = folder;
    } else {
        const std::string making = folder + ".making-" + std::to_string(::getpid());
        removeTemporaryFolder(making);
        std::filesystem::create_directories(making);
        if (make(making) && (::rename(making.c_str(), folder.c_str()) == 0))
            answer = folder;
        else
            removeTemporaryFolder(making);
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return answer;
}

} // namespace sharedfixtures
