/*
 * Takes the application from its first launch step to its first search window, and owns what must
 * last as long as it runs. applicationDidFinishLaunching sets up colours, images and file
 * extensions, stops if the license is declined, and otherwise lets launchCompletion start the
 * layers, load the database behind the splash and open a window. Steps that other code can supply
 * or replace go through the functions in getLaunchSeams, which are tested before they are called.
 * Raw pointers to the colour registry and event bridge are handed out during launch, and the
 * destructor withdraws them.
 */
#include "app/AppDelegate.h"

#include "app/AboutWindowController.h"
#include "app/ApplicationInterface.h"
#include "app/EmptyDatabaseWindowController.h"
#include "app/LogWindowController.h"
#include "app/SearchWindowLaunch.h"
#include "app/SoftwareUpdate.h"
#include "app/SplashScreenWindowController.h"
#include "app/TextDisplayWindowController.h"
#include "framework/CEventRegistry.h"
#include "framework/CFileX.h"
#include "framework/CHYApplication.h"
#include "framework/CImageX.h"
#include "framework/CURLX.h"
#include "jobs/JobsStartup.h"
#include "jobs/session/CAudioConvertSession.h"
#include "jobs/session/CSearchSession.h"
#include "jobs/sourcelist/CSMLItem.h"
#include "library/ApplicationMetadataItems.h"
#include "library/CDatabase.h"
#include "library/CMetadataRegistry.h"
#include "media/MediaStartup.h"
#include "panels/CodecSettingsWindows.h"
#include "panels/FileSettingsWindows.h"
#include "platform/ApplicationBundle.h"
#include "toolbox/CColorRegistry.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CPreferences.h"
#include "views/CAudioWaveformChannelGUIElement.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"
#include "views/HYAudioWaveformOverviewView.h"
#include "views/HYMediaAssetSetsOutlineView.h"
#include "views/HYWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

const QString kTable("HYAppDelegate");

// Once per version: the version is part of the key, so that a new version asks again.
const SUInt32Pref kLicenseAgreementViewedPref{{"licenseAgreementVersion5.6.1Viewed"}, 0};
const SUInt32Pref kReadMeViewedPref{{"readMeVersion5.6.1Viewed"}, 0};
const SPref kLocationURLBookmarkDataPref{"locationURLBookmarkData"};

// The splash stays at least this long on a plain launch, so that its texts can be read.
constexpr Float64 kSplashMinimumDisplayTime = 3.0;

// The event the recent-items list sends when it changed.
constexpr OSType kRecentItemsChangedEventKind = 'RIGU';

// An item image among the resources; none when the resource is missing.
std::optional<CImageX> sResourceImage(const char* name)
{
    CFileX file = CMacOSApplication::getResourceFile(CString(name));
    if (!file.exists())
        return std::nullopt;
    return CImageX(file, CImageX::kImageTypePNG);
}

// Runs one text display window for a once-per-version preference; answers the clicked button.
UInt64 sShowOncePerVersion(const char* windowName, const char* resourceName)
{
    // Neither reads nor sets the preference: the callers test it before and store it after, each
    // by its own rule.
    return TextDisplayWindowController::showTextDisplayWindowController(
        windowName, CMacOSApplication::getResourceFile(CString(resourceName)));
}

} // namespace

// One record for the whole process, made at the first call. Functions must be put into it before
// the launch step that uses them; one left empty is skipped or replaced by a built-in way.
SLaunchSeams& getLaunchSeams()
{
    static SLaunchSeams sSeams;
    return sSeams;
}

BRAppDelegate::BRAppDelegate(QMenuBar* mainMenu) : mMainMenu(mainMenu) {}

BRAppDelegate::~BRAppDelegate()
{
    // The event registry was given a raw pointer to the bridge, which dies with the delegate, so
    // it must be removed first. It is null when launch never got as far as making it.
    if (mEventHandlerBridge != nullptr)
        CEventRegistry::removeHandlerFromAll(mEventHandlerBridge.get());
    for (const QPointer<QWidget>& window : mSessionWindows)
        SearchWindowLaunch::discardWindow(window.data());
    // The registry goes with the delegate: nothing may draw with it afterwards.
    if (HYWindow::getColorRegistry() == mColorRegistry.get())
        HYWindow::setColorRegistry(nullptr);
    // Each class is compared before it is cleared, so a registry that someone else installed stays
    // in place. The session windows were discarded above, while the colours still existed.
    if (CAudioWaveformChannelGUIElement::getColorRegistry() == mColorRegistry.get())
        CAudioWaveformChannelGUIElement::setColorRegistry(nullptr);
    if (HYAudioWaveformOverviewView::getColorRegistry() == mColorRegistry.get())
        HYAudioWaveformOverviewView::setColorRegistry(nullptr);
}

QMenu* BRAppDelegate::applicationMenu() const
{
    // The application menu is taken to be the first in the bar. The answer is null when the bar is
    // gone or empty, and also when its first entry has no submenu, so callers must test it.
    if (mMainMenu.isNull() || mMainMenu->actions().isEmpty())
        return nullptr;
    return mMainMenu->actions().first()->menu();
}

// False means the license was declined: launchCompletion has not run then, so no layer is started,
// no database loaded and no window made.
bool BRAppDelegate::applicationDidFinishLaunching()
{
    // No reporting client runs; the wrapper is told the log all the same.
    const CLogFile* logFile = getLogFile();
    CrashReportSupport::setupWithDSN(
        QString(), logFile != nullptr
                       ? QString::fromStdString(logFile->getFile().getPath().getString().getUTF8String())
                       : QString());

    // Filled with the application's colours before it is handed out, since the window classes keep
    // the pointer they are given.
    mColorRegistry = std::make_unique<CColorRegistry>(CColorRegistry::kApplicationPreferenceKey);
    mColorRegistry->addApplicationColors();
    finishLaunchingWithColorRegistry(mColorRegistry.get());

    // Done ahead of launchCompletion, where pending actions and the first search window may
    // already deal with session files.
    CAudioConvertSession::setFileExtension(CString("brcf"));
    CAudioConvertSession::registerFileExtension(CString("bwcf"));
    CSearchSession::setFileExtension(CString("brsf"));
    CSearchSession::registerFileExtension(CString("bwsf"));

    if (!showLicenseAgreement())
        return false;

    launchCompletion();
    return true;
}

// The part of launch that needs neither the license nor the database. The registry is kept by
// pointer in the view classes, so it must outlive their use of it.
void BRAppDelegate::finishLaunchingWithColorRegistry(CColorRegistry* registry)
{
    mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(this);
    // Holds until createSearchWindow has made a window of its own, which clears it.
    mExitUponCompletionOfRapidConvert = true;

    std::string executable = platform::getExecutablePath();
    // With no executable path nothing is stored, and a location saved by an earlier run stays as
    // it was. What is saved is the folder, not the executable itself.
    if (!executable.empty()) {
        std::string folder = platform::getExecutableFolderPath();
        logMessage(CString("Writing out app location as ") + CString(folder));
        CURLX location(CString(folder), true, CURLX::kPathStylePOSIX);
        CPreferences::setData(kLocationURLBookmarkDataPref, location.getFilesystemBookmarkData());
    }

    CMetadataRegistry::setMultipleValuesPlaceholder(CString("<multiple values>"));

    HYWindow::setColorRegistry(registry);
    HYAudioWaveformOverviewView::setColorRegistry(registry);
    CAudioWaveformChannelGUIElement::addFactoryColorSets(*registry, 1);

    // Without a maker for the colour window its menu item has nothing to open, so it is hidden
    // instead of showing its raw placeholder text. The item is found by that text, and only
    // directly inside the bar's menus, not in deeper submenus.
    if (getLaunchSeams().mMakeColorWindow)
        getLaunchSeams().mMakeColorWindow(*registry, mMainMenu,
                                          CStringsTable::getString(kTable, "colorWindowMenuItemMenuTitle"));
    else if (!mMainMenu.isNull())
        for (QAction* menuAction : mMainMenu->actions())
            if (menuAction->menu() != nullptr)
                for (QAction* item : menuAction->menu()->actions())
                    if (item->text() == "<COLORWINDOW>")
                        item->setVisible(false);

    mLogWindowController = new LogWindowController();
    // As a child of the delegate it is deleted by the QObject destructor, after the delegate's own
    // members are gone; the colour registry has been withdrawn by then.
    mLogWindowController->setParent(this);
    if (!mMainMenu.isNull())
        mLogWindowController->setupMenuItemWithTitle(
            "<LOGWINDOW>", mMainMenu, CStringsTable::getString(kTable, "logWindowMenuItemMenuTitle"));

    // A missing resource only skips the setImage call for that item type; launch goes on.
    if (std::optional<CImageX> image = sResourceImage("NormalSet.png"))
        CSMLItemSet::setImage(*image);
    if (std::optional<CImageX> image = sResourceImage("SmartSet.png"))
        CSMLItemSmartSet::setImage(*image);
    if (std::optional<CImageX> image = sResourceImage("Bin.png"))
        CSMLItemBin::setImage(*image);
    if (std::optional<CImageX> image = sResourceImage("RecentSearch.png"))
        CSMLItemRecentSearch::setImage(*image);
    if (std::optional<CImageX> image = sResourceImage("NormalSet.png"))
        HYMediaAssetSetsOutlineView::setMediaAssetSetImage(*image);

    // Registers for this single kind of event, which arrives in handleEvent. The destructor undoes
    // it.
    CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kRecentItemsChangedEventKind),
                               mEventHandlerBridge.get());
}

// The order matters throughout: hooks, then the layers, then the database load, then whatever
// looks at the loaded database or opens windows on it.
void BRAppDelegate::launchCompletion()
{
    // The interface's answers to the engine come first: the registries below may already ask.
    ApplicationInterface::installHooks();
    installFileSettingsWindowHooks();
    installCodecSettingsWindowHooks();
    if (getLaunchSeams().mInstallDatabaseInterfaceHooks)
        getLaunchSeams().mInstallDatabaseInterfaceHooks();

    startupMediaLayer();
    sSetUpMetadata();
    startupJobsLayer();

    // Returns only when the modal splash has ended, so the library count tested below is taken
    // after the load and not before it.
    showSplashScreenWithActions({new CDatabaseStartLoadingLocalDatabaseThread()});

    SoftwareUpdate::setupCheckForUpdateWithApplicationName("Brindlewood_macOS");
    startupInstallFinderContextualMenuPlugin();

    if (CDatabase::getNumMediaAssetLibraries() == 0)
        askWhatToImport();

    mAboutWindowController = std::make_unique<AboutWindowController>();
    // Until this point applicationOpenUntitledFile refuses, so a request that arrives during the
    // splash or the import question opens no extra window.
    setApplicationStartupIsComplete(true);

    // A missing handler counts as nothing pending. When pending actions did run, the empty search
    // window is left out.
    bool ranPendingActions =
        getLaunchSeams().mHandlePendingActions && getLaunchSeams().mHandlePendingActions();
    if (!ranPendingActions)
        createSearchWindow(QString());

    // Made after the read: its handler of the read's start must not run for the launch's own load.
    if (getLaunchSeams().mMakeDatabaseUIController)
        getLaunchSeams().mMakeDatabaseUIController();
}

Float64 BRAppDelegate::splashMinimumDisplayTime() const
{
    // The shortened delay gives 0 seconds, a plain launch 3. It is a lower bound only: loading
    // that takes longer keeps the splash up longer.
    return mMinimizeSplashScreenDelay ? 0.0 : kSplashMinimumDisplayTime;
}

void BRAppDelegate::showSplashScreenWithActions(const std::vector<CThreadX*>& actions)
{
    SplashScreenWindowController splash;
    splash.setMinimumDisplayTime(splashMinimumDisplayTime());
    splash.setCopyrightText(CMacOSApplication::getCopyright());
    splash.setVersionText(CMacOSApplication::getShortVersion().mText);
    for (CThreadX* action : actions)
        splash.addAction(action);
    splash.show();
    // runModal holds this call for as long as the actions take, which hang tracking could mistake
    // for a frozen program. The pause must be matched by the resume, so no return may come between
    // them.
    CrashReportSupport::pauseAppHangTracking();
    splash.runModal();
    CrashReportSupport::resumeAppHangTracking();
}

bool BRAppDelegate::applicationOpenUntitledFile()
{
    if (!mApplicationStartupComplete)
        return false;
    createSearchWindow(QString());
    return true;
}

void BRAppDelegate::createSearchWindow(const QString& sessionPath)
{
    // This function replaces everything below: the window it opens is not recorded here and the
    // rapid-convert flag stays as it is. mMakeSearchWindow, by contrast, replaces only the making.
    if (getLaunchSeams().mOpenSearchWindow) {
        getLaunchSeams().mOpenSearchWindow(sessionPath);
        return;
    }
    QWidget* window = getLaunchSeams().mMakeSearchWindow ? getLaunchSeams().mMakeSearchWindow(sessionPath)
                                                         : SearchWindowLaunch::makeSearchWindow(sessionPath);
    // With no window made, the flag is left set and nothing is recorded.
    if (window == nullptr)
        return;
    mExitUponCompletionOfRapidConvert = false;
    // Kept as a guarded pointer, which turns null if the window is deleted elsewhere before the
    // destructor goes through the list.
    mSessionWindows.emplace_back(window);
    window->show();
    window->raise();
    window->activateWindow();
}

bool BRAppDelegate::showLicenseAgreement()
{
    if (CPreferences::getSInt32(kLicenseAgreementViewedPref) != 0)
        return true;
    logMessage(CString("User has not viewed license agreement."));
    // Only the decline button refuses; any other answer counts as agreement. The preference is
    // written after agreement alone, so someone who declined is asked again at the next launch.
    if (sShowOncePerVersion("LicenseAgreementWindow", "LicenseAgreement.html") ==
        TextDisplayWindowController::kClickedDecline) {
        logMessage(CString("User said no to license."));
        return false;
    }
    logMessage(CString("User said ok to license."));
    CPreferences::set(kLicenseAgreementViewedPref, UInt32(1));
    return true;
}

void BRAppDelegate::showReadme()
{
    if (CPreferences::getSInt32(kReadMeViewedPref) != 0)
        return;
    logMessage(CString("User has not viewed ReadMe."));
    (void)sShowOncePerVersion("ReadmeWindow", "ReadMe.html");
    // Stored whichever button was clicked, unlike the license: having been shown is enough.
    CPreferences::set(kReadMeViewedPref, UInt32(1));
}

// Reached when the load left no media asset library. The two library imports fall back to
// CDatabase when no function is supplied; the folder import relies on the supplied one.
void BRAppDelegate::askWhatToImport()
{
    logMessage(CString("Displaying what to do dialog..."));
    const SLaunchSeams& seams = getLaunchSeams();
    switch (EmptyDatabaseWindowController::showEmptyDatabaseWindowController()) {
    case EmptyDatabaseWindowController::kImportFolders:
        logMessage(CString("    User selected Import Folders."));
        if (seams.mImportFoldersFiles)
            seams.mImportFoldersFiles();
        break;
    case EmptyDatabaseWindowController::kImportDatabase:
        logMessage(CString("    User selected Import Database."));
        if (seams.mImportDatabase)
            seams.mImportDatabase();
        else
            CDatabase::importDatabase();
        break;
    case EmptyDatabaseWindowController::kImportITunesLibrary:
        logMessage(CString("    User selected Import iTunes Library."));
        if (seams.mImportITunesLibrary)
            seams.mImportITunesLibrary();
        else
            CDatabase::startITunesLibraryImport();
        break;
    default:
        logMessage(CString("    User selected Skip Importing."));
        break;
    }
}

void BRAppDelegate::startupInstallFinderContextualMenuPlugin()
{
    QMenu* menu = applicationMenu();
    if (menu == nullptr)
        return;
    for (QAction* item : menu->actions()) {
        if (item->objectName() != "installFinderContextualMenuPlugin")
            continue;
        // This runs at launch and again after each installFinderContextualMenuPlugin. Remembering
        // the item keeps it to one connection; a second would ask the question twice for one
        // click.
        if (mInstallContextualMenuPluginItem != item) {
            mInstallContextualMenuPluginItem = item;
            connect(item, &QAction::triggered, this, [this]() { installFinderContextualMenuPlugin(); });
        }
        item->setVisible(false);
    }
}

void BRAppDelegate::installFinderContextualMenuPlugin()
{
    UInt32 answer = HYAlert::showAppModal(HYAlert::kStyleInformational,
                                          SAlertKeys{kTable, "finderCMPermissionToLogOutMessageText",
                                                     "finderCMPermissionToLogOutInfoText",
                                                     "finderCMPermissionToLogOutButtonTitles", std::nullopt},
                                          {});
    // Answer 0 goes to requestLogOut, which deliberately sends nothing. Whatever the answer, the
    // menu item is gone over again afterwards and ends up hidden.
    if (answer == 0)
        requestLogOut();
    startupInstallFinderContextualMenuPlugin();
}

void BRAppDelegate::requestLogOut()
{
    // A log-out without confirmation would close every other program of the session and lose its unsaved
    // work; and no plug-in was installed that would need one. Nothing is sent.
}

// Called through the event bridge. 0 reports the event as dealt with; anything but the
// recent-items change is passed back as not handled.
UInt64 BRAppDelegate::handleEvent(const CEvent& event)
{
    if ((event.getClass() == kEventClassCustom) && (event.getKind() == kRecentItemsChangedEventKind))
        // The Open Recent menu is rebuilt by the menus, which follow this event themselves.
        return 0;
    return kEventNotHandledResult;
}
