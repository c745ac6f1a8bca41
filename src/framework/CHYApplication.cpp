#include "framework/CHYApplication.h"

#include "platform/ApplicationBundle.h"
#include "platform/MainLoop.h"
#include "toolbox/CFile.h"
#include "toolbox/CFolder.h"
#include "toolbox/CLogFile.h"
#include "toolbox/SystemInfo.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <sys/stat.h>

const char* const CHYApplication::kAlertIconName = "BR.png";

namespace {

std::atomic<SInt32> sAlertMode{CHYApplication::kAlertModeLogFileOnly};

// An alert raised on another thread, on its way to the main thread.
struct SQueuedAlert
{
    CString mTitle;
    CString mMessage;
    CString mIconPath;
};

void sShowAlert(const CString& title, const CString& message, const CString& iconPath)
{
    auto showAlert = CMacOSApplication::getInterfaceHooks().mShowAlert;
    if (showAlert != nullptr)
        showAlert(title, message, iconPath);
}

void sShowQueuedAlert(void* userData)
{
    SQueuedAlert* alert = static_cast<SQueuedAlert*>(userData);
    sShowAlert(alert->mTitle, alert->mMessage, alert->mIconPath);
    delete alert;
}

void sDiscardQueuedAlert(void* userData)
{
    delete static_cast<SQueuedAlert*>(userData);
}

void sReport(bool isError, const CString& text)
{
    if (getSuppressErrorAlerts())
        return;

    const SApplicationInterfaceHooks& hooks = CMacOSApplication::getInterfaceHooks();
    SInt32 mode = sAlertMode.load();
    if (mode == CHYApplication::kAlertModeLogWindow) {
        auto report = isError ? hooks.mLogWindowReportError : hooks.mLogWindowReportWarning;
        if (report != nullptr)
            report(text);
        return;
    }
    if ((mode != CHYApplication::kAlertModeAlert) || (hooks.mShowAlert == nullptr))
        return;

    // The program ships no icon of its own: without one the alert keeps its warning icon.
    std::string iconPath = platform::findResource(CHYApplication::kAlertIconName);
    CString title(isError ? "An error has occurred." : "Warning:");
    if (platform::isMainThread())
        sShowAlert(title, text, CString(iconPath));
    else
        platform::performOnMainLoop(sShowQueuedAlert, sDiscardQueuedAlert,
                                    new SQueuedAlert{title, text, CString(iconPath)});
}

void sWarningAlertProc(const CString& text, void*)
{
    sReport(false, text);
}

void sErrorAlertProc(const CString& text, void*)
{
    sReport(true, text);
}

// Makes the missing folders of the path, private to the user as the XDG folders are.
void sMakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        struct stat status;
        if ((::stat(folder.c_str(), &status) != 0) && (::mkdir(folder.c_str(), 0700) != 0) &&
            (errno != EEXIST))
            return;
        if (slash == std::string::npos)
            return;
    }
}

} // namespace

CHYApplication::CHYApplication()
{
    // The log's procedure lists can't be taken back: install them once however many application objects
    // the process makes in turn.
    static const bool sInstalled = [] {
        addWarningLogProc(sWarningAlertProc, nullptr);
        addErrorLogProc(sErrorAlertProc, nullptr);
        return true;
    }();
    (void)sInstalled;
}

CHYApplication::~CHYApplication() {}

CFolderX CHYApplication::getHalcyraFolder()
{
    CFolderX folder(CFolderX::getUserLibraryFolder(), CString("Halcyra"));
    return folder.exists() ? folder : CFolderX();
}

SInt32 CHYApplication::getAlertMode()
{
    return sAlertMode.load();
}

void CHYApplication::setAlertMode(SInt32 mode)
{
    sAlertMode.store(mode);
}

void CHYApplication::startLog()
{
    const CString& nameAndVersion = getNameAndVersion();
    const CFolder& logsFolder = CFolder::getUserLogsFolder();
    sMakeFolders(logsFolder.getPath().getString().getUTF8String());
    CLogFile logFile(
        CFile(logsFolder.getPath().appendingComponent(nameAndVersion).appendingExtension(CString("txt"))));
    // A log that could not be created has said so on standard error; the lines then go to standard
    // output rather than nowhere.
    if (logFile.isOpen())
        setLogFile(logFile);
    logProductAndSystemInfo(nameAndVersion);
}
