/*
 * Derives the installed folders from the running executable's path and holds the application's
 * build-time texts. The path comes from /proc/self/exe, is cut to its folder and then to the
 * prefix above that, and fixed subfolders are appended, afresh on every call. An empty text passes
 * up through these steps as failure. Resource lookups first consult an override kept under a lock,
 * while the bundle texts sit in one shared object without a lock.
 */
#include "platform/ApplicationBundle.h"

#include <climits>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#ifndef BRINDLEWOOD_DISPLAY_NAME
#define BRINDLEWOOD_DISPLAY_NAME ""
#endif
#ifndef BRINDLEWOOD_BUNDLE_NAME
#define BRINDLEWOOD_BUNDLE_NAME ""
#endif
#ifndef BRINDLEWOOD_SHORT_VERSION
#define BRINDLEWOOD_SHORT_VERSION ""
#endif
#ifndef BRINDLEWOOD_COPYRIGHT
#define BRINDLEWOOD_COPYRIGHT ""
#endif
#ifndef BRINDLEWOOD_APPLICATION_ID
#define BRINDLEWOOD_APPLICATION_ID ""
#endif

namespace platform {

namespace {

SBundleInfo& sBundleInfo()
{
    // Built on first use, so it is ready even for callers running during static initialization.
    static SBundleInfo sInfo{BRINDLEWOOD_DISPLAY_NAME, BRINDLEWOOD_BUNDLE_NAME, BRINDLEWOOD_SHORT_VERSION,
                             BRINDLEWOOD_COPYRIGHT, BRINDLEWOOD_APPLICATION_ID};
    return sInfo;
}

// The part of the path before its last "/" ("/" itself for a path in the root folder).
std::string sFolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // "/usr/bin/app" gives "/usr/bin". For "/app" the slash is at 0, and substr would give the
    // empty text that callers take for failure.
    return (slash == 0) ? std::string("/") : path.substr(0, slash);
}

// The installation prefix: the folder above the executable's folder ("" for the root).
bool sGetPrefix(std::string& prefix)
{
    std::string folder = getExecutableFolderPath();
    if (folder.empty())
        return false;
    prefix = (folder == "/") ? std::string() : sFolderOf(folder);
    // For "/bin" the folder above is "/"; clearing it keeps the appended "/share/..." from
    // starting with "//". An empty prefix is therefore valid, and only the result tells failure.
    if (prefix == "/")
        prefix.clear();
    return true;
}

std::mutex sResourceFolderLock;
std::string sResourceFolderOverride;

} // namespace

const SBundleInfo& getMainBundleInfo()
{
    return sBundleInfo();
}

void setMainBundleInfo(const SBundleInfo& info)
{
    // Assigned in place, so references handed out earlier show the new values.
    sBundleInfo() = info;
}

std::string getExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    // readlink cuts long paths silently and adds no terminating zero, so a completely filled
    // buffer counts as failure.
    if ((length <= 0) || (size_t(length) >= sizeof(buffer)))
        return std::string();
    return std::string(buffer, size_t(length));
}

std::string getExecutableFolderPath()
{
    return sFolderOf(getExecutablePath());
}

std::string getResourceFolderPath()
{
    {
        // The inner scope frees the lock before the executable is looked up.
        std::lock_guard<std::mutex> guard(sResourceFolderLock);
        if (!sResourceFolderOverride.empty())
            return sResourceFolderOverride;
    }
    std::string prefix;
    return sGetPrefix(prefix) ? prefix + "/share/brindlewood" : std::string();
}

std::string getPrivateLibraryFolderPath()
{
    std::string prefix;
    return sGetPrefix(prefix) ? prefix + "/lib/brindlewood" : std::string();
}

std::string getPlugInsFolderPath()
{
    std::string prefix;
    return sGetPrefix(prefix) ? prefix + "/lib/brindlewood/plugins" : std::string();
}

void setResourceFolderPath(const std::string& path)
{
    std::lock_guard<std::mutex> guard(sResourceFolderLock);
    sResourceFolderOverride = path;
}

std::string findResource(const std::string& name)
{
    std::string folder = getResourceFolderPath();
    if (folder.empty() || name.empty())
        return std::string();
    std::string path = folder + "/" + name;
    struct stat status;
    // stat follows symbolic links, so a dangling one counts as not found.
    return (::stat(path.c_str(), &status) == 0) ? path : std::string();
}

} // namespace platform
