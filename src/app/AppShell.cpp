#include "app/AppShell.h"

#include "app/AboutWindowController.h"
#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "app/AudioRapidConvertWindowController.h"
#include "app/AudioRapidConvertWindows.h"
#include "app/FileActions.h"
#include "app/PreferencesWindowController.h"
#include "app/SessionWindows.h"
#include "app/Termination.h"
#include "framework/CRecentItemsRegistry.h"
#include "jobs/session/CSession.h"
#include "panels/ImportProgressSheets.h"
#include "toolbox/CLogFile.h"
#include "views/CPresenter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGTERM's handler may only write to a pipe; the loop reads it and quits as the Quit command does.
int sTerminationSignalPipe[2] = {-1, -1};

void sTerminationSignalHandler(int)
{
    char byte = 1;
    (void)!::write(sTerminationSignalPipe[1], &byte, 1);
}

std::vector<CURLX> sURLsOf(const QList<QUrl>& urls)
{
    std::vector<CURLX> converted;
    for (const QUrl& url : urls)
        converted.push_back(url.isLocalFile() ? CURLX(CString(url.toLocalFile().toUtf8().toStdString()),
                                                      false, CURLX::kPathStylePOSIX)
                                              : CURLX());
    return converted;
}

} // namespace

AppShell::AppShell(BRAppDelegate* delegate, QMenuBar* mainMenu)
    : mDelegate(delegate), mMainMenu(mainMenu), mSessionWindows(std::make_unique<SessionWindows>())
{
    FileActions::SHooks fileHooks;
    fileHooks.mStartupIsComplete = [this]() {
        return !mDelegate.isNull() && mDelegate->applicationStartupIsComplete();
    };
    fileHooks.mMinimizeSplashScreenDelay = [this]() {
        if (!mDelegate.isNull())
            mDelegate->setMinimizeSplashScreenDelay(true);
    };
    mFileActions = std::make_unique<FileActions>(*mSessionWindows, std::move(fileHooks));
    mTermination = std::make_unique<Termination>(*mSessionWindows, Termination::SHooks());

    AppMenus::SCommands commands;
    commands.mQuit = [this]() { mTermination->applicationShouldTerminate(); };
    commands.mShowAboutWindow = [this]() {
        if (!mDelegate.isNull() && (mDelegate->aboutWindowController() != nullptr))
            mDelegate->aboutWindowController()->showAboutWindow();
    };
    commands.mShowPreferencesWindow = [this]() { showPreferencesWindow(); };
    commands.mInstallFinderContextualMenuPlugin = [this]() {
        if (!mDelegate.isNull())
            mDelegate->installFinderContextualMenuPlugin();
    };
    commands.mPerformAction = [this](UInt64 action, const std::vector<CURLX>& urls) {
        mFileActions->performAction(action, urls, std::nullopt, std::nullopt, nullptr);
    };
    commands.mMainMenu = mainMenu;
    mMenus = std::make_unique<AppMenus>(*mSessionWindows, std::move(commands));

    SessionWindows::SListeners listeners = sessionWindowListeners(mMenus, mTermination, mFileActions);
    listeners.mLastRapidConvertFinished = [this]() {
        // A process started only to rapid-convert ends with its last conversion.
        if (mSessionWindows->exitUponCompletionOfRapidConvert())
            mTermination->applicationShouldTerminate();
        else
            quitWhenNothingIsOpen();
    };
    mSessionWindows->setListeners(std::move(listeners));
}

SessionWindows::SListeners AppShell::sessionWindowListeners(const std::unique_ptr<AppMenus>& menus,
                                                            const std::unique_ptr<Termination>& termination,
                                                            const std::unique_ptr<FileActions>& fileActions)
{
    SessionWindows::SListeners listeners;
    listeners.mWindowAdded = [&menus](SessionWindowController* controller) {
        menus->installMenuBar(controller);
    };
    listeners.mPlainWindowAdded = [&menus](QWidget* window) { menus->installMenuBar(window); };
    listeners.mRapidConvertWindowAdded = [&menus](AudioRapidConvertWindowController* controller) {
        // Its progress window and import sheet stand in front while it converts: quitting answers there.
        menus->installMenuBar(controller->progressWindow());
        menus->installMenuBar(controller->importProgressSheet());
    };
    listeners.mWindowClosed = [&termination](SessionWindowController* controller) {
        termination->sessionWindowControllerClosed(controller);
    };
    listeners.mWindowCancelledClose = [&termination](SessionWindowController*) {
        termination->sessionWindowControllerCancelledClose();
    };
    listeners.mReceivedURLs = [&fileActions](UInt64 action, const QList<QUrl>& urls,
                                             AudioConvertWindowController* window) {
        fileActions->performAction(action, sURLsOf(urls), std::nullopt, std::nullopt, window);
    };
    return listeners;
}

AppShell::~AppShell()
{
    SLaunchSeams& seams = getLaunchSeams();
    seams.mOpenSearchWindow = nullptr;
    seams.mHandlePendingActions = nullptr;
    seams.mImportFoldersFiles = nullptr;
    // No request may arrive for objects that are going.
    if (mTerminationSignalNotifier != nullptr)
        ::signal(SIGTERM, SIG_DFL);
    mTerminationSignalNotifier.reset();
    mInstanceServer.reset();
    mPreferencesWindowController.reset();
    mMenus.reset();
    mTermination.reset();
    mFileActions.reset();
    mSessionWindows.reset();
}

void AppShell::install()
{
    SLaunchSeams& seams = getLaunchSeams();
    seams.mOpenSearchWindow = [this](const QString& sessionPath) {
        mSessionWindows->createSearchWindowControllerWithFileOrNil(sessionPath);
    };
    seams.mHandlePendingActions = [this]() { return handlePendingActionsAtLaunch(); };
    // The empty database's Import Folders is the Database menu's command: its open panel, then the import.
    seams.mImportFoldersFiles = [this]() { mMenus->databaseImportFoldersFiles(); };

    // Sessions are listed in their own category of recent items, which must exist for them to be kept.
    CRecentItemsRegistry::addCategory(kSessionRecentItemsCategory, CString("Sessions"));

    if (!mMainMenu.isNull())
        for (QAction* menuAction : mMainMenu->actions())
            if (menuAction->menu() != nullptr)
                for (QAction* item : menuAction->menu()->actions())
                    if (item->objectName() == "quit")
                        connect(item, &QAction::triggered, this,
                                [this]() { mTermination->applicationShouldTerminate(); });

    // Qt would end the loop itself when the last window closes: the quit walk decides instead.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this]() { quitWhenNothingIsOpen(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { mTermination->applicationShouldTerminate(); });
    if ((sTerminationSignalPipe[0] < 0) && (::pipe2(sTerminationSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0))
        return;
    mTerminationSignalNotifier =
        std::make_unique<QSocketNotifier>(sTerminationSignalPipe[0], QSocketNotifier::Read);
    connect(mTerminationSignalNotifier.get(), &QSocketNotifier::activated, this, [this]() {
        char bytes[16];
        while (::read(sTerminationSignalPipe[0], bytes, sizeof(bytes)) > 0) {
        }
        // Asked again while a quit runs, it asks nothing more.
        mTermination->applicationShouldTerminate();
    });
    struct sigaction action = {};
    action.sa_handler = &sTerminationSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void AppShell::setInstanceServer(std::unique_ptr<platform::InstanceServer> server)
{
    mInstanceServer = std::move(server);
}

bool AppShell::handlePendingActionsAtLaunch()
{
    // From here on, files and requests run as they arrive.
    logMessage(CString("Launch complete."));
    mRunningLaunchActions = true;
    bool ranAny = mFileActions->handleAllPendingActions();
    mRunningLaunchActions = false;
    if (!ranAny)
        return false;
    // Batches whose files were all missing leave nothing open: the process would run without a window.
    return !mSessionWindows->sessionWindowControllers().empty() || !mSessionWindows->plainWindows().empty() ||
           !mSessionWindows->rapidConvertWindowControllers().empty();
}

void AppShell::quitWhenNothingIsOpen()
{
    // The windows of launch and of a file action (its questions) close before the windows they lead to
    // open: quitting then would drop the import the user just confirmed.
    if (mDelegate.isNull() || !mDelegate->applicationStartupIsComplete() || mRunningLaunchActions ||
        mFileActions->isPerformingAction() || mTermination->applicationShouldTerminateInProgress() ||
        !mSessionWindows->rapidConvertWindowControllers().empty())
        return;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow() && (qobject_cast<QMenu*>(widget) == nullptr))
            return;
    mTermination->applicationShouldTerminate();
}

void AppShell::showPreferencesWindow()
{
    if (mPreferencesWindowController == nullptr)
        mPreferencesWindowController = std::make_unique<PreferencesWindowController>();
    CPresenter::centre(mPreferencesWindowController.get());
    mPreferencesWindowController->showWindow();
    CPresenter::runModal(mPreferencesWindowController.get());
    mPreferencesWindowController->close();
}
