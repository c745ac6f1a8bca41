// The well-known folders as folder values, each found on its first use and kept.
#include "toolbox/CFolder.h"

#include "platform/StandardFolders.h"

#include <string>

namespace {

using platform::EStandardFolder;

// Joins with exactly one "/" between the parts.
std::string sJoined(const std::string& path, const char* relative)
{
    // "/home/a" and "/home/a/" both give "/home/a/Audio" for the relative part "Audio". An empty
    // path gets the slash as well, which makes the result start at the root: "/Audio".
    return ((!path.empty() && (path.back() == '/')) ? path : path + "/") + relative;
}

// Made once and never freed: callers keep references for the life of the process. The first use is
// thread-safe, so two threads asking at once get the same object.
const CFolder& sKeep(const std::string& path)
{
    // Each call makes another object, so a caller must hold the result in a function-local static,
    // as the getters below do; calling this directly on every request would leak a folder each
    // time.
    return *new CFolder(CFilesystemPath(CString(path), CFilesystemPath::kStylePOSIX));
}

} // namespace

const CFolder& CFolder::getTemporaryFolder()
{
    // The static is a reference, not a folder object: its initializer runs once, on the first
    // call, and no destructor runs at exit, so code that runs late in shutdown can still use the
    // folder. A later change in the platform's answer is not seen.
    static const CFolder& sFolder = sKeep(platform::getStandardFolderPath(EStandardFolder::kTemporary));
    return sFolder;
}

const CFolder& CFolder::getHomeFolder()
{
    static const CFolder& sFolder = sKeep(platform::getStandardFolderPath(EStandardFolder::kHome));
    return sFolder;
}

const CFolder& CFolder::getUserDesktopFolder()
{
    static const CFolder& sFolder = sKeep(platform::getStandardFolderPath(EStandardFolder::kUserDesktop));
    return sFolder;
}

const CFolder& CFolder::getUserLibraryFolder()
{
    static const CFolder& sFolder = sKeep(platform::getStandardFolderPath(EStandardFolder::kUserLibrary));
    return sFolder;
}

const CFolder& CFolder::getUserApplicationSupportFolder()
{
    static const CFolder& sFolder =
        sKeep(platform::getStandardFolderPath(EStandardFolder::kUserApplicationSupport));
    return sFolder;
}

const CFolder& CFolder::getUserAudioPlugInsFolder()
{
    // The platform is asked for the library folder only; the part below it is fixed here. The path
    // is built from the platform's string and not from getUserLibraryFolder, so the two getters
    // don't depend on each other's first use.
    static const CFolder& sFolder =
        sKeep(sJoined(platform::getStandardFolderPath(EStandardFolder::kUserLibrary), "Audio/Plug-Ins"));
    return sFolder;
}

const CFolder& CFolder::getUserAudioPresetsFolder()
{
    static const CFolder& sFolder =
        sKeep(sJoined(platform::getStandardFolderPath(EStandardFolder::kUserLibrary), "Audio/Presets"));
    return sFolder;
}

const CFolder& CFolder::getUserLogsFolder()
{
    static const CFolder& sFolder = sKeep(platform::getStandardFolderPath(EStandardFolder::kUserLogs));
    return sFolder;
}

const CFolder& CFolder::getUserMusicFolder()
{
    static const CFolder& sFolder = sKeep(platform::getStandardFolderPath(EStandardFolder::kUserMusic));
    return sFolder;
}

const CFolder& CFolder::getLocalLibraryFolder()
{
    static const CFolder& sFolder = sKeep(platform::getStandardFolderPath(EStandardFolder::kLocalLibrary));
    return sFolder;
}

const CFolder& CFolder::getLocalApplicationSupportFolder()
{
    static const CFolder& sFolder =
        sKeep(platform::getStandardFolderPath(EStandardFolder::kLocalApplicationSupport));
    return sFolder;
}

const CFolder& CFolder::getLocalAudioPlugInsFolder()
{
    // Same relative part as for the user's plug-ins, but below the local library, so the two
    // folders differ only in their root.
    static const CFolder& sFolder =
        sKeep(sJoined(platform::getStandardFolderPath(EStandardFolder::kLocalLibrary), "Audio/Plug-Ins"));
    return sFolder;
}

const CFolder& CFolder::getLocalAudioPresetsFolder()
{
    static const CFolder& sFolder =
        sKeep(sJoined(platform::getStandardFolderPath(EStandardFolder::kLocalLibrary), "Audio/Presets"));
    return sFolder;
}

const CFolder& CFolder::getSystemFrameworksFolder()
{
    // A fixed absolute path with no platform lookup. Nothing here checks that the folder exists.
    static const CFolder& sFolder = sKeep("/System/Library/Frameworks");
    return sFolder;
}
