// The application's delegate: it takes the process from the start of the loop to the first window. It
// builds the colour registry and the interface-wide objects, shows the licence agreement once per
// version, starts the engine's registries, loads the local database behind the splash window, asks what
// to import while the database holds no library, and then runs what was opened during launch or opens
// one search window.
//
// Windows built elsewhere are reached through the launch seams below, one function each, so that the
// launch order stays in one place whatever provides them.
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "toolbox/Types.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class AboutWindowController;
class CColorRegistry;
class CThreadX;
class LogWindowController;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class SplashScreenWindowController;

// What launch asks of the windows and controllers that live outside this file. Each has a default.
struct SLaunchSeams
{
    // The interface hooks of the media database (its panels and questions). Default: none, the database
    // then answers its questions with their defaults.
    std::function<void()> mInstallDatabaseInterfaceHooks;
    // The colour window, taking over the menu item "<COLORWINDOW>" of the menu of that title. Default: none,
    // and the placeholder item is hidden.
    std::function<void(CColorRegistry& registry, QMenuBar* menuBar, const QString& menuTitle)>
        mMakeColorWindow;
    // A new search window over the database (a session file's, when given a path), shown. Default: the
    // search window.
    std::function<QWidget*(const QString& sessionPath)> mMakeSearchWindow;
    // Opens a search window through the application's list of session windows (a session file's, when
    // given a path). Default: the delegate opens mMakeSearchWindow's window itself.
    std::function<void(const QString& sessionPath)> mOpenSearchWindow;
    // Runs the file actions that arrived during launch; answers whether it ran any. Default: none ran.
    std::function<bool()> mHandlePendingActions;
    // The shared database interface controller, made once the database has been read. Default: none.
    std::function<void()> mMakeDatabaseUIController;
    // The import commands of the empty-database question. Defaults: the database's own import of a
    // database file and of an iTunes library; no folder import (it needs the menu's open panel, which the
    // application shell installs).
    std::function<void()> mImportFoldersFiles;
    std::function<void()> mImportDatabase;
    std::function<void()> mImportITunesLibrary;
};

// The seams in use; set them before launch.
SLaunchSeams& getLaunchSeams();

class BRAppDelegate : public QObject, public CEventHandlerBridgeTarget
{
public:
    // The main menu (not owned): its first menu is the application menu.
    explicit BRAppDelegate(QMenuBar* mainMenu);
    ~BRAppDelegate() override;

    // The launch steps in order; false when the user declined the licence, and the process is to end
    // with status 0 before any window opens.
    bool applicationDidFinishLaunching();

    void finishLaunchingWithColorRegistry(CColorRegistry* registry);
    // The engine's registries, the database behind the splash, the question, the first window.
    void launchCompletion();
    // Shows the splash while the actions run one after the other (taken over); returns when they are done
    // and the minimum time has passed.
    void showSplashScreenWithActions(const std::vector<CThreadX*>& actions);
    // The minimum display time of the splash: 3 s, or none once files or a request arrived during launch.
    Float64 splashMinimumDisplayTime() const;
    void setMinimizeSplashScreenDelay(bool minimize) { mMinimizeSplashScreenDelay = minimize; }

    bool applicationStartupIsComplete() const { return mApplicationStartupComplete; }
    void setApplicationStartupIsComplete(bool complete) { mApplicationStartupComplete = complete; }
    bool applicationShouldOpenUntitledFile() const { return mApplicationStartupComplete; }
    // Refused (false) before launch is complete; afterwards a new search window.
    bool applicationOpenUntitledFile();

    // Once per version; false when declined (logged, the preference stays 0).
    static bool showLicenseAgreement();
    static void showReadme();
    // Asks what to import and acts on the answer (logged).
    static void askWhatToImport();

    // The contextual-menu plug-in command: hidden at launch; run, it shows its alert and is hidden again.
    // Nobody is logged out (requestLogOut sends nothing on this system).
    void startupInstallFinderContextualMenuPlugin();
    void installFinderContextualMenuPlugin();
    static void requestLogOut();

    UInt64 handleEvent(const CEvent& event) override;

    // The windows opened through the search-window seam, oldest first.
    const std::vector<QPointer<QWidget>>& sessionWindows() const { return mSessionWindows; }
    AboutWindowController* aboutWindowController() const { return mAboutWindowController.get(); }
    LogWindowController* logWindowController() const { return mLogWindowController; }
    QAction* installFinderContextualMenuPluginItem() const { return mInstallContextualMenuPluginItem; }
    CColorRegistry* colorRegistry() const { return mColorRegistry.get(); }

private:
    void createSearchWindow(const QString& sessionPath);
    QMenu* applicationMenu() const;

    QPointer<QMenuBar> mMainMenu;
    bool mMinimizeSplashScreenDelay = false;
    bool mApplicationStartupComplete = false;
    bool mExitUponCompletionOfRapidConvert = true;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::vector<QPointer<QWidget>> mSessionWindows;
    std::unique_ptr<CColorRegistry> mColorRegistry;
    LogWindowController* mLogWindowController = nullptr;
    std::unique_ptr<AboutWindowController> mAboutWindowController;
    QPointer<QAction> mInstallContextualMenuPluginItem;
};
