/*
 * Looks programs up in the file system: where a name's executable lies, which processes run it,
 * and what a desktop entry holds. The lookups keep no state and answer failure with an empty text
 * or list, without a reason. findProgram and findProcessesRunning both resolve symbolic links
 * through sRealPath, so the path from the first can be given to the second.
 */
#include "platform/RunningPrograms.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string sRealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return (::realpath(path.c_str(), resolved) != nullptr) ? std::string(resolved) : std::string();
}

bool sIsExecutableFile(const std::string& path)
{
    struct stat status;
    // A folder that may be searched passes the X_OK check too, so only regular files count.
    return (::stat(path.c_str(), &status) == 0) && S_ISREG(status.st_mode) &&
           (::access(path.c_str(), X_OK) == 0);
}

} // namespace

std::string findProgram(const std::string& name)
{
    if (name.empty())
        return std::string();
    if (name.find('/') != std::string::npos)
        return sIsExecutableFile(name) ? sRealPath(name) : std::string();

    // As execvp looks: an empty PATH entry is the current folder.
    const char* pathVariable = std::getenv("PATH");
    std::string path = (pathVariable != nullptr) ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // Start may equal the size, so that a PATH ending in ":" gets its last, empty entry: "/bin:"
    // is tried as "/bin" and then as ".".
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        std::string folder = path.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (sIsExecutableFile(candidate))
            return sRealPath(candidate);
        start = end + 1;
    }
    return std::string();
}

std::vector<int> findProcessesRunning(const std::string& executablePath)
{
    std::vector<int> processes;
    std::string target = sRealPath(executablePath);
    DIR* folder = target.empty() ? nullptr : ::opendir("/proc");
    if (folder == nullptr)
        return processes;
    while (struct dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (!std::all_of(name, name + std::char_traits<char>::length(name),
                         [](char c) { return (c >= '0') && (c <= '9'); }) ||
            (name[0] == 0))
            continue;
        char link[PATH_MAX];
        // readlink writes no terminator, so the text is built from the length. It gives -1 for a
        // process that has ended or may not be looked at, which is then skipped.
        ssize_t length = ::readlink((std::string("/proc/") + name + "/exe").c_str(), link, sizeof(link));
        // The kernel marks a replaced or deleted executable with " (deleted)": no longer the file at the
        // path.
        if ((length > 0) && (std::string(link, size_t(length)) == target))
            processes.push_back(std::atoi(name));
    }
    ::closedir(folder);
    std::sort(processes.begin(), processes.end());
    return processes;
}

std::string readDesktopEntryValue(const std::string& path, const std::string& key)
{
    std::ifstream stream(path);
    std::string line;
    bool inEntry = false;
    while (std::getline(stream, line)) {
        if (!line.empty() && (line.back() == '\r'))
            line.pop_back();
        if (line.empty() || (line[0] == '#'))
            continue;
        if (line[0] == '[') {
            inEntry = (line == "[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // Blanks around "=" belong to neither side: in "Exec = foo" equals is 5, keyEnd 3 and
        // valueStart 7.
        size_t equals = line.find('=');
        if ((equals == std::string::npos) || (equals == 0))
            continue;
        size_t keyEnd = line.find_last_not_of(" \t", equals - 1);
        // A localized key fails here: "Name[de]" has eight characters, "Name" four.
        if ((keyEnd == std::string::npos) || (line.compare(0, keyEnd + 1, key) != 0) ||
            (keyEnd + 1 != key.size()))
            continue;
        size_t valueStart = line.find_first_not_of(" \t", equals + 1);
        return (valueStart == std::string::npos) ? std::string() : line.substr(valueStart);
    }
    return std::string();
}

} // namespace platform
