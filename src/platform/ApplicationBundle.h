// The application as installed: its name, version, copyright and identifier (fixed when it was built),
// and the folders it was installed with, found relative to the executable:
//     <prefix>/bin/brindlewood           the executable
//     <prefix>/share/brindlewood/        resources (images, strings tables)
//     <prefix>/lib/brindlewood/          private libraries
//     <prefix>/lib/brindlewood/plugins/  plug-ins
// Paths are UTF-8 texts without a trailing "/".
#pragma once

#include <string>

namespace platform {

struct SBundleInfo
{
    std::string mDisplayName;
    std::string mName;
    std::string mShortVersion;
    std::string mCopyright;
    std::string mIdentifier;
};

// The build's values, unless replaced.
const SBundleInfo& getMainBundleInfo();
// Replaces the values, for tests: call it before the first question about the application, since the
// application object keeps what it has read.
void setMainBundleInfo(const SBundleInfo& info);

// The running executable (/proc/self/exe) and its folder; empty when the system can't tell.
std::string getExecutablePath();
std::string getExecutableFolderPath();

// The installation folders beside the executable's folder; empty when the executable can't be found.
std::string getResourceFolderPath();
std::string getPrivateLibraryFolderPath();
std::string getPlugInsFolderPath();
// Points the resources at another folder, for tests; an empty path goes back to the installed folder.
void setResourceFolderPath(const std::string& path);

// The path of the resource of that name, or empty when there is no such file or folder among the
// resources.
std::string findResource(const std::string& name);

} // namespace platform
