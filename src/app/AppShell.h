// The application's documents and desktop side, around the launch: the list of session windows, the file
// actions, the menus of each session window, quitting, and the single-instance socket through which later
// launches hand their files over. One per process, made before launch; it points the launch seams at
// itself.
#pragma once

#include "app/SessionWindows.h"
#include "platform/SingleInstance.h"

#include <QObject>
#include <QPointer>

#include <memory>

class AppMenus;
class BRAppDelegate;
class FileActions;
class PreferencesWindowController;
class QMenuBar;
class Termination;

class AppShell : public QObject
{
public:
    // The delegate and the main menu are not owned and must outlive the shell.
    AppShell(BRAppDelegate* delegate, QMenuBar* mainMenu);
    ~AppShell() override;

    // The launch seams (first window, pending actions), the main menu's Quit, and the quit requests of
    // the last window closing and of the desktop session ending (its save request, or SIGTERM, which is
    // how most sessions end their programs here).
    void install();
    // Listens for later launches (when possible); requests arriving go to the file actions.
    void setInstanceServer(std::unique_ptr<platform::InstanceServer> server);

    SessionWindows& sessionWindows() const { return *mSessionWindows; }
    FileActions& fileActions() const { return *mFileActions; }
    Termination& termination() const { return *mTermination; }
    AppMenus& menus() const { return *mMenus; }

    // The session windows' reports routed to the menus (a new window's menu bar), quitting (closes and
    // cancelled closes) and the file actions (drops); the objects are the caller's and may be replaced.
    static SessionWindows::SListeners sessionWindowListeners(const std::unique_ptr<AppMenus>& menus,
                                                             const std::unique_ptr<Termination>& termination,
                                                             const std::unique_ptr<FileActions>& fileActions);

    // Made on first use; runs modally.
    void showPreferencesWindow();

private:
    // After the file actions of launch: whether they left anything open.
    bool handlePendingActionsAtLaunch();
    // The last window closed or the last rapid conversion ended: with nothing left open, the quit walk.
    void quitWhenNothingIsOpen();

    QPointer<BRAppDelegate> mDelegate;
    QPointer<QMenuBar> mMainMenu;
    std::unique_ptr<SessionWindows> mSessionWindows;
    std::unique_ptr<FileActions> mFileActions;
    std::unique_ptr<Termination> mTermination;
    std::unique_ptr<AppMenus> mMenus;
    std::unique_ptr<PreferencesWindowController> mPreferencesWindowController;
    std::unique_ptr<platform::InstanceServer> mInstanceServer;
    std::unique_ptr<class QSocketNotifier> mTerminationSignalNotifier;
    // Launch marks itself complete before its pending actions run, and opens its first window after them.
    bool mRunningLaunchActions = false;
};
