// The application object's view of the installed application: its name, version, copyright and
// identifier (fixed when it was built), its resources (share/brindlewood beside the executable's
// folder), the interface services the engine asks for through hooks, and the libraries and plug-ins it
// loads.
#pragma once

#include "framework/CApplication.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "toolbox/SVersion.h"

#include <string>

// What the interface does for the engine. The shell installs its table at launch, before the first
// warning or error can be shown; engine tests install doubles. An empty entry does nothing.
struct SApplicationInterfaceHooks
{
    // Shows an alert with the picture file as its icon, the title, the message and one default button,
    // and returns when the user has dismissed it. Called on the main thread only.
    void (*mShowAlert)(const CString& title, const CString& message, const CString& iconPath) = nullptr;
    // The log window's reporters: add the text to the log window and show it. Called on the thread that
    // logged, which may be a worker: they must not wait for the main thread.
    void (*mLogWindowReportWarning)(const CString& text) = nullptr;
    void (*mLogWindowReportError)(const CString& text) = nullptr;
    // Plays the user's alert sound.
    void (*mPlayAlertSound)() = nullptr;
    // Brings the application to the front, with all its windows or only the frontmost, and whether or not
    // another application is active; false when it could not.
    bool (*mActivate)(bool allWindows, bool ignoringOtherApps) = nullptr;
};

// A loaded plug-in or executable bundle (a shared object) or dynamic library.
class CDynLib
{
public:
    void* mBundle; // a bundle's handle, or null
    void* mHandle; // a dynamic library's handle, or null
};

// A program that runs, named as the open-with list names applications: by its executable's path, or by a
// name looked up in PATH. The folder object names the executable, as the open-with list's entries do.
struct SRunningApp
{
    // The default folder object and 0.
    SRunningApp();
    // The program's one running process; the default folder object and 0 when none runs it, or more
    // than one do.
    explicit SRunningApp(const CString& program);

    // Starts the program without arguments, from an argument vector (never through a shell), and does
    // not wait for it; on success the record names it and its process, else the default folder and 0.
    void launch(const CString& program);

    CFolderX mFolder;
    SInt32 mProcessIdentifier;
};

class CMacOSApplication : public CApplication
{
public:
    CMacOSApplication();
    // Unloads every library it loaded, in the order they were loaded.
    ~CMacOSApplication() override;

    // The display name, else the application's name, else empty; read anew each time.
    static CString getDisplayName();
    // The short version, read as a version text (SVersion::fromText); kept after the first call.
    static const SVersion& getShortVersion();
    // The display name, one blank and the short version's text; kept after the first call.
    static const CString& getNameAndVersion();
    // Empty when there is none; kept after the first call.
    static const CString& getCopyright();
    static const CString& getBundleIdentifier();
    // The version of a bundle among the resources, named with or without ".desktop": the application's
    // own short version for its own name or identifier; for a desktop entry file its "X-AppVersion" (its
    // "Version" is the version of the entry format, not of the program). "Unknown" with numbers 0 when
    // there is no such resource or it tells no version.
    static SVersion getBundleVersion(const CString& resourceName);

    // The resource of that name, or a copy of the placeholder file (which never exists) when there is none.
    static CFileX getResourceFile(const CString& name);
    // The resource folder of that name, or the default folder object when there is none.
    static CFolderX getResourceFolder(const CString& name);
    // The folder of that name, with ".framework" appended unless it ends so, in the private library folder
    // (lib/brindlewood).
    static CFolderX getPrivateFrameworkFolder(const CString& name);

    // Open the URL, or the file, with the desktop's default application. 0, or 'NSEr' with the error
    // number when the opener could not be started (after a line on standard error).
    [[nodiscard]] static ResultCode openURLInDefaultViewer(const CURLX& url);
    [[nodiscard]] static ResultCode openFileInDefaultViewer(const CFileX& file);

    static void setInterfaceHooks(const SApplicationInterfaceHooks& hooks);
    static const SApplicationInterfaceHooks& getInterfaceHooks();

    static void playAlertSound();
    // Activates with the activation options value XOR 3, whose bit 0 brings every window forward and bit 1
    // ignores other applications: the shell's 1 activates ignoring other applications, bringing the
    // frontmost window only. 0, or -1 when the application could not be activated.
    SInt32 activate(UInt32 options);

    // Each answers the loaded library, which the application keeps until it is destroyed, or null after
    // logging why it failed.
    // A shared object at the path relative to the executable's folder.
    CDynLib* loadExecutableBundle(const CString& path);
    // A shared object at the path relative to the plug-ins folder (lib/brindlewood/plugins).
    CDynLib* loadPlugInBundle(const CString& path);
    // The dynamic library at the path, opened with dlopen in the mode; mode 0 opens it with lazy binding
    // and global symbols (RTLD_LAZY | RTLD_GLOBAL).
    CDynLib* loaddylib(const CString& path, SInt32 mode);
    // The address of the symbol in the library, or null; a null library is a programming error.
    static void* getFunctionPointerForName(const CDynLib* library, const CString& name);

private:
    CDynLib* loadBundle(const CString& path, const std::string& folder, const char* folderMissingText,
                        const char* kindText);

    TPtrArray<CDynLib*> mLibraries;
};
