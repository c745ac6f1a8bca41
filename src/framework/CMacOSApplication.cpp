/*
 * Serves the application object with facts about the installed program, opens URLs and files on
 * the desktop, and loads shared objects. Names, versions and paths come from the platform layer;
 * the texts that are kept sit in function-local statics, built on the first call. Both ways of
 * loading end in mLibraries, whose entries the application object owns, so callers only borrow the
 * CDynLib pointers. Alert sound and activation go through one process-wide hook table that
 * setInterfaceHooks has to fill first. SRunningApp stands apart: it pairs a program's path with a
 * process number.
 */
#include "framework/CMacOSApplication.h"

#include "platform/ApplicationBundle.h"
#include "platform/RunningPrograms.h"
#include "platform/Workspace.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// One table for the whole process, read without a lock, so it is installed before other threads
// can ask for it.
SApplicationInterfaceHooks sHooks;

// Combined with an errno value in the codes that the two open functions answer.
constexpr OSType kWorkspaceErrorDomain = 'NSEr';

bool sIsFolder(const std::string& path)
{
    struct stat status;
    return !path.empty() && (::stat(path.c_str(), &status) == 0) && S_ISDIR(status.st_mode);
}

// Whatever exists and is not a folder passes. An empty path needs no test of its own, because stat
// fails on it.
bool sIsFile(const std::string& path)
{
    struct stat status;
    return (::stat(path.c_str(), &status) == 0) && !S_ISDIR(status.st_mode);
}

} // namespace

CMacOSApplication::CMacOSApplication() {}

CMacOSApplication::~CMacOSApplication()
{
    // Opening the same library twice gives two entries, and dlopen counts its openings, so one
    // dlclose per entry is right. Pointers and symbol addresses handed out earlier are invalid
    // from here on.
    for (UInt32 i = 0; i < mLibraries.getCount(); i++) {
        CDynLib* library = mLibraries.getAt(i);
        if (library->mBundle != nullptr)
            ::dlclose(library->mBundle);
        if (library->mHandle != nullptr)
            ::dlclose(library->mHandle);
        delete library;
    }
    mLibraries.removeAll();
}

CString CMacOSApplication::getDisplayName()
{
    const platform::SBundleInfo& info = platform::getMainBundleInfo();
    return CString(info.mDisplayName.empty() ? info.mName : info.mDisplayName);
}

const SVersion& CMacOSApplication::getShortVersion()
{
    static const SVersion sVersion = SVersion::fromText(CString(platform::getMainBundleInfo().mShortVersion));
    return sVersion;
}

const CString& CMacOSApplication::getNameAndVersion()
{
    static const CString sText = getDisplayName() + CString::mSpace + getShortVersion().mText;
    return sText;
}

const CString& CMacOSApplication::getCopyright()
{
    static const CString sText(platform::getMainBundleInfo().mCopyright);
    return sText;
}

const CString& CMacOSApplication::getBundleIdentifier()
{
    static const CString sText(platform::getMainBundleInfo().mIdentifier);
    return sText;
}

SVersion CMacOSApplication::getBundleVersion(const CString& resourceName)
{
    static const CString sUnknown("Unknown");
    // Tested before the comparisons below: if the application had no identifier or name, an empty
    // text would match it and answer the application's own version.
    if (resourceName.isEmpty())
        return SVersion::fromText(sUnknown);
    if ((resourceName == getBundleIdentifier()) ||
        (resourceName == CString(platform::getMainBundleInfo().mName)))
        return getShortVersion();

    std::string name = resourceName.getUTF8String();
    // The name is tried as given, then with the ending added: "player" is looked up first,
    // "player.desktop" only if that finds nothing. A resource found under the plain name ends the
    // search, even if it is no desktop entry and so gives "Unknown".
    std::string path = platform::findResource(name);
    if (path.empty() && !resourceName.hasSuffix(CString(".desktop")))
        path = platform::findResource(name + ".desktop");
    std::string version;
    if (sIsFile(path) && CString(path).hasSuffix(CString(".desktop")))
        version = platform::readDesktopEntryValue(path, "X-AppVersion");
    return SVersion::fromText(version.empty() ? sUnknown : CString(version));
}

CFileX CMacOSApplication::getResourceFile(const CString& name)
{
    std::string path = platform::findResource(name.getUTF8String());
    if (path.empty())
        return CFileX(CFileX::getPlaceholderFile());
    return CFileX(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
}

CFolderX CMacOSApplication::getResourceFolder(const CString& name)
{
    std::string path = platform::findResource(name.getUTF8String());
    // An empty path and a resource that is a plain file both fail here.
    if (!sIsFolder(path))
        return CFolderX();
    return CFolderX(CURLX(CString(path), true, CURLX::kPathStylePOSIX));
}

CFolderX CMacOSApplication::getPrivateFrameworkFolder(const CString& name)
{
    // Works on names alone: "Sound" becomes "Sound.framework", and whether such a folder exists is
    // not checked here.
    CString folderName = name.hasSuffix(CString(".framework")) ? name : name + CString(".framework");
    CFolderX libraryFolder(
        CURLX(CString(platform::getPrivateLibraryFolderPath()), true, CURLX::kPathStylePOSIX));
    return CFolderX(libraryFolder, folderName);
}

ResultCode CMacOSApplication::openURLInDefaultViewer(const CURLX& url)
{
    // The URL is handed over as one argument, never through a shell, and never as something the opener
    // could take for an option.
    std::string text = url.getURLString().getUTF8String();
    // The error reported when the text is refused before startProgram runs, since nothing else
    // would set it.
    int error = EINVAL;
    if (!text.empty() && (text[0] != '-') && platform::startProgram({"xdg-open", text}, error))
        return kNoError;
    std::fprintf(stderr, "%s: %s(), line %d: Error when opening file %s in default viewer: %s\n", __FILE__,
                 __func__, __LINE__, text.c_str(), std::strerror(error));
    std::fflush(stderr);
    return makeResultCode(kWorkspaceErrorDomain, UInt32(error));
}

ResultCode CMacOSApplication::openFileInDefaultViewer(const CFileX& file)
{
    std::string path = file.getURL().getFilesystemPath().getUTF8String();
    int error = 0;
    if (platform::openLocation(path.c_str(), error))
        return kNoError;
    std::fprintf(stderr, "%s: %s(), line %d: Error when opening file %s in default viewer: %s\n", __FILE__,
                 __func__, __LINE__, path.c_str(), std::strerror(error));
    std::fflush(stderr);
    return makeResultCode(kWorkspaceErrorDomain, UInt32(error));
}

void CMacOSApplication::setInterfaceHooks(const SApplicationInterfaceHooks& hooks)
{
    // Replaces the whole table: an entry left empty in the new one also clears the earlier hook.
    sHooks = hooks;
}

const SApplicationInterfaceHooks& CMacOSApplication::getInterfaceHooks()
{
    return sHooks;
}

void CMacOSApplication::playAlertSound()
{
    if (sHooks.mPlayAlertSound != nullptr)
        sHooks.mPlayAlertSound();
}

SInt32 CMacOSApplication::activate(UInt32 options)
{
    // Options 0 becomes 3 (all windows, ignoring others), 1 becomes 2 (ignoring others only), 2
    // becomes 1 (all windows only) and 3 becomes 0 (neither). Higher bits survive the XOR but are
    // not looked at.
    UInt32 activationOptions = options ^ 3;
    if ((sHooks.mActivate == nullptr) ||
        !sHooks.mActivate((activationOptions & 1) != 0, (activationOptions & 2) != 0))
        return -1;
    return 0;
}

// The checks run from the outside in, so the log names the first thing that is missing. The kind
// text is joined straight to the path and therefore starts with a blank.
CDynLib* CMacOSApplication::loadBundle(const CString& path, const std::string& folder,
                                       const char* folderMissingText, const char* kindText)
{
    if (platform::getExecutablePath().empty()) {
        LogError(CString("Could not get main bundle"), CString());
        return nullptr;
    }
    if (!sIsFolder(folder)) {
        LogError(CString(folderMissingText), CString());
        return nullptr;
    }
    std::string relative = path.getUTF8String();
    // A path that starts with a slash is used as it stands, though the folder must exist even
    // then.
    std::string resolved = (!relative.empty() && (relative[0] == '/')) ? relative : folder + "/" + relative;
    if (relative.empty() || !sIsFile(resolved)) {
        LogError(CString("Could not find ") + path + CString(kindText), CString());
        return nullptr;
    }
    // RTLD_LOCAL keeps a bundle's symbols out of the lookup of libraries loaded later, so two
    // plug-ins can export the same name.
    void* bundle = ::dlopen(resolved.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (bundle == nullptr) {
        LogError(CString("Could not open ") + path + CString(kindText), CString());
        return nullptr;
    }
    // Just one of the two handles is set, here and in loaddylib; getFunctionPointerForName relies
    // on it.
    CDynLib* library = new CDynLib{bundle, nullptr};
    mLibraries.add(library);
    return library;
}

CDynLib* CMacOSApplication::loadExecutableBundle(const CString& path)
{
    return loadBundle(path, platform::getExecutableFolderPath(),
                      "Could not locate Executable folder in main bundle", " Executable");
}

CDynLib* CMacOSApplication::loadPlugInBundle(const CString& path)
{
    return loadBundle(path, platform::getPlugInsFolderPath(),
                      "Could not locate Plug-Ins folder in main bundle", " Plug-in");
}

CDynLib* CMacOSApplication::loaddylib(const CString& path, SInt32 mode)
{
    SInt32 usedMode = (mode == 0) ? (RTLD_LAZY | RTLD_GLOBAL) : mode;
    void* handle = ::dlopen(path.getUTF8String().c_str(), usedMode);
    if (handle == nullptr) {
        // Read at once, because a further dl call could replace or clear the message. It may be
        // null.
        const char* error = ::dlerror();
        LogError(CString((error != nullptr) ? error : ""),
                 CString("loading dylib ") + path + CString(" with mode ") + CString(usedMode));
        return nullptr;
    }
    CDynLib* library = new CDynLib{nullptr, handle};
    mLibraries.add(library);
    return library;
}

void* CMacOSApplication::getFunctionPointerForName(const CDynLib* library, const CString& name)
{
    if (AssertFailIfNil(library))
        return nullptr;
    void* handle = (library->mBundle != nullptr) ? library->mBundle : library->mHandle;
    // With glibc a null handle means RTLD_DEFAULT, and dlsym would search the whole program
    // instead of failing.
    return (handle != nullptr) ? ::dlsym(handle, name.getUTF8String().c_str()) : nullptr;
}

// Running programs

SRunningApp::SRunningApp() : mProcessIdentifier(0) {}

SRunningApp::SRunningApp(const CString& program) : mProcessIdentifier(0)
{
    std::string path = platform::findProgram(program.getUTF8String());
    if (path.empty())
        return;
    std::vector<int> processes = platform::findProcessesRunning(path);
    if (processes.size() != 1)
        return;
    // Set together with the process number, so the default folder and 0 go together. The path is
    // marked as no folder because it names the executable.
    mFolder = CFolderX(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
    mProcessIdentifier = processes[0];
}

void SRunningApp::launch(const CString& program)
{
    // Cleared first, so that a failed launch doesn't leave the program of an earlier one in the
    // record.
    mFolder = CFolderX();
    mProcessIdentifier = 0;
    std::string path = platform::findProgram(program.getUTF8String());
    // Stands when the program isn't found, since startProgram is then not called.
    int error = ENOENT;
    int processIdentifier = 0;
    // The resolved path is started, so that the record names the program that was started.
    if (path.empty() || !platform::startProgram({path}, error, &processIdentifier)) {
        std::fprintf(stderr, "%s: %s(), line %d: Error when launching %s: %s\n", __FILE__, __func__, __LINE__,
                     program.getUTF8String().c_str(), std::strerror(error));
        std::fflush(stderr);
        return;
    }
    mFolder = CFolderX(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
    mProcessIdentifier = processIdentifier;
}
