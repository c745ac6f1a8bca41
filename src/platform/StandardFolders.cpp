#include "platform/StandardFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The variable's value when it is set to an absolute path; relative values are to be ignored.
std::string sAbsoluteEnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if ((value == nullptr) || (value[0] != '/'))
        return std::string();
    return value;
}

std::string sWithoutTrailingSlashes(std::string path)
{
    while ((path.size() > 1) && (path.back() == '/'))
        path.pop_back();
    return path;
}

std::string sHomeFolder()
{
    std::string home = sAbsoluteEnvironmentPath("HOME");
    if (home.empty()) {
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if ((::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &found) == 0) && (found != nullptr) &&
            (found->pw_dir != nullptr))
            home = found->pw_dir;
    }
    return sWithoutTrailingSlashes(home.empty() ? std::string("/") : home);
}

// A path below the home folder; relative begins with "/".
std::string sInHome(const std::string& home, const std::string& relative)
{
    return ((home == "/") ? std::string() : home) + relative;
}

std::string sXDGHome(const char* name, const char* fallback)
{
    std::string path = sAbsoluteEnvironmentPath(name);
    return sWithoutTrailingSlashes(path.empty() ? sInHome(sHomeFolder(), fallback) : path);
}

// One folder of user-dirs.dirs: a line NAME="$HOME/..." or NAME="/absolute/path". Backslashes escape the
// next character.
std::string sUserDirectory(const char* name, const char* fallbackName)
{
    std::string home = sHomeFolder();
    std::ifstream stream(sXDGHome("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
    std::string line;
    std::string found;
    std::string prefix = std::string(name) + "=\"";
    while (std::getline(stream, line)) {
        size_t start = line.find_first_not_of(" \t");
        if ((start == std::string::npos) || (line.compare(start, prefix.size(), prefix) != 0))
            continue;

        std::string value;
        bool closed = false;
        for (size_t i = start + prefix.size(); i < line.size(); i++) {
            if (line[i] == '\\') {
                if (++i < line.size())
                    value += line[i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else
                value += line[i];
        }
        if (!closed)
            continue;
        if (value.compare(0, 5, "$HOME") == 0) {
            std::string rest = value.substr(5);
            if (!rest.empty() && (rest[0] != '/'))
                continue;
            value = rest.empty() ? home : sInHome(home, rest);
        } else if (value.empty() || (value[0] != '/'))
            continue;
        // The last assignment wins, as when the file is read by a shell.
        found = sWithoutTrailingSlashes(value);
    }
    return found.empty() ? sInHome(home, std::string("/") + fallbackName) : found;
}

std::string sLocalLibrary()
{
    const char* value = std::getenv("XDG_DATA_DIRS");
    std::string list = (value != nullptr) ? value : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        if (!entry.empty() && (entry[0] == '/'))
            return sWithoutTrailingSlashes(entry);
        start = end + 1;
    }
    return "/usr/local/share";
}

// A folder only this user may enter: a real directory (not a link), owned by the user, mode 0700.
bool sIsPrivateFolder(const std::string& path)
{
    struct stat status;
    if ((::lstat(path.c_str(), &status) != 0) || !S_ISDIR(status.st_mode) || (status.st_uid != ::getuid()))
        return false;
    if ((status.st_mode & 0077) != 0)
        return ::chmod(path.c_str(), 0700) == 0;
    return true;
}

std::string sTemporaryFolder()
{
    std::string base = sAbsoluteEnvironmentPath("TMPDIR");
    base = sWithoutTrailingSlashes(base.empty() ? std::string("/tmp") : base);
    if (base == "/")
        base.clear();

    std::string path = base + "/brindlewood-" + std::to_string(::getuid());
    if ((::mkdir(path.c_str(), 0700) == 0) || (errno == EEXIST)) {
        if (sIsPrivateFolder(path))
            return path;
    }

    // The usual name is taken by something that isn't ours: make a folder under a name nobody can foresee.
    std::string unique = path + "-XXXXXX";
    if (::mkdtemp(unique.data()) != nullptr)
        return unique;
    return path;
}

} // namespace

std::string getStandardFolderPath(EStandardFolder folder)
{
    switch (folder) {
    case EStandardFolder::kTemporary:
        return sTemporaryFolder();
    case EStandardFolder::kHome:
        return sHomeFolder();
    case EStandardFolder::kUserDesktop:
        return sUserDirectory("XDG_DESKTOP_DIR", "Desktop");
    case EStandardFolder::kUserMusic:
        return sUserDirectory("XDG_MUSIC_DIR", "Music");
    case EStandardFolder::kUserLibrary:
    case EStandardFolder::kUserApplicationSupport:
        return sXDGHome("XDG_DATA_HOME", "/.local/share");
    case EStandardFolder::kUserLogs:
        return sXDGHome("XDG_STATE_HOME", "/.local/state") + "/Halcyra";
    case EStandardFolder::kUserPreferences:
        return sXDGHome("XDG_CONFIG_HOME", "/.config") + "/Halcyra";
    case EStandardFolder::kLocalLibrary:
    case EStandardFolder::kLocalApplicationSupport:
        return sLocalLibrary();
    }
    return std::string();
}

int makeFolderWithParents(const std::string& path, std::string* failedFolder, mode_t mode)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        const bool last = slash == std::string::npos;
        int error = 0;
        if (!part.empty() && (::mkdir(part.c_str(), last ? mode : 0700) != 0)) {
            error = errno;
            // A name that is taken counts only when a folder has it (a link to one included): a file there,
            // or a link into a file, leaves nothing to make the rest in.
            struct stat status;
            if (error == EEXIST)
                error =
                    (::stat(part.c_str(), &status) != 0) ? errno : (S_ISDIR(status.st_mode) ? 0 : ENOTDIR);
        }
        if (error != 0) {
            if (failedFolder != nullptr)
                *failedFolder = part;
            return error;
        }
        if (last)
            return 0;
    }
}

std::string getDefaultOutputFolderPath()
{
    for (EStandardFolder folder : {EStandardFolder::kUserDesktop, EStandardFolder::kUserMusic}) {
        std::string path = getStandardFolderPath(folder);
        struct stat status;
        if ((::stat(path.c_str(), &status) == 0) && S_ISDIR(status.st_mode))
            return path;
    }
    return sHomeFolder();
}

} // namespace platform
