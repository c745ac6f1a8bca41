// The whole launch over a fresh home: no database file yet, the licence already accepted. Launch asks what
// to import, opens exactly one search window over the local database and only then accepts untitled
// windows.
#include "app/AboutWindowController.h"
#include "app/AppDelegate.h"
#include "app/AppShell.h"
#include "app/ImportUpdateFoldersFilesToDatabaseUI.h"
#include "app/LaunchWiring.h"
#include "app/LogWindowController.h"
#include "app/SearchWindowController.h"
#include "app/SearchWindowLaunch.h"
#include "app/SessionWindows.h"
#include "framework/CDictionaryX.h"
#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "jobs/JobsStartup.h"
#include "jobs/analyzer/CMediaAssetAnalyzer.h"
#include "jobs/sourcelist/CSMLItem.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CDatabase.h"
#include "library/CDatabaseUI.h"
#include "library/CFileMediaInfo.h"
#include "library/CMetadataRegistry.h"
#include "toolbox/CColorRegistry.h"
#include "toolbox/CPreferences.h"
#include "views/CAudioWaveformChannelGUIElement.h"
#include "views/CPresenter.h"
#include "views/HYAudioWaveformOverviewView.h"
#include "views/HYWindow.h"
#include "views/MediaAssetAudioWaveformViewController.h"

#include "../OneTrackTake.h"
#include "../WidgetTestSupport.h"
#include "ImportUITestSupport.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

class LaunchTests : public uitest::WidgetTest
{
};

TEST_F(LaunchTests, LaunchOverAnEmptyHomeAsksWhatToImportAndOpensOneWindow)
{
    CDatabase::resetForTesting();
    std::filesystem::remove(std::string(std::getenv("XDG_DATA_HOME")) + "/Halcyra/Asset Database.hydb");
    CPreferences::set(SUInt32Pref{{"licenseAgreementVersion5.6.1Viewed"}, 0}, UInt32(1));

    QMenuBar menuBar;
    QMenu* applicationMenu = menuBar.addMenu("Brindlewood");
    QAction* install = applicationMenu->addAction("Install File Manager Command…");
    install->setObjectName("installFinderContextualMenuPlugin");
    QMenu* windowMenu = menuBar.addMenu("Window");
    QAction* colorItem = windowMenu->addAction("<COLORWINDOW>");
    windowMenu->addAction("<LOGWINDOW>");

    BRAppDelegate delegate(&menuBar);
    // Files arrived during launch: no minimum time for the splash.
    delegate.setMinimizeSplashScreenDelay(true);
    EXPECT_EQ(delegate.splashMinimumDisplayTime(), 0.0);
    EXPECT_FALSE(delegate.applicationOpenUntitledFile());

    std::vector<QString> dialogs;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        dialogs.push_back(dialog->objectName());
        if (dialog->objectName() == "EmptyDatabaseWindow")
            dialog->findChild<QPushButton*>("skipImportButton")->click();
        else
            dialog->reject();
    });
    // The database interface controller comes last, once the first window is open.
    SLaunchSeams saved = getLaunchSeams();
    bool databaseControllerAfterWindow = false;
    getLaunchSeams().mMakeDatabaseUIController = [&]() {
        databaseControllerAfterWindow = delegate.sessionWindows().size() == 1;
    };
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    getLaunchSeams() = saved;

    // No licence (accepted), the question once, nothing else modal.
    EXPECT_EQ(dialogs, std::vector<QString>{"EmptyDatabaseWindow"});
    EXPECT_TRUE(delegate.applicationStartupIsComplete());
    EXPECT_TRUE(databaseControllerAfterWindow);
    ASSERT_EQ(delegate.sessionWindows().size(), 1u);
    QWidget* first = delegate.sessionWindows()[0];
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // The search window over the database, with nothing to save yet.
    EXPECT_EQ(first->objectName(), "SearchWindow");
    SearchWindowController* controller = SearchWindowLaunch::controllerOfWindow(first);
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->session()->isModified());
    uitest::saveGrab(first, "first-window");

    EXPECT_NE(delegate.aboutWindowController(), nullptr);
    EXPECT_FALSE(install->isVisible());
    // No colour window is installed: its placeholder is not left in the menu.
    EXPECT_FALSE(colorItem->isVisible());
    ASSERT_NE(delegate.logWindowController()->menuItem(), nullptr);
    EXPECT_NE(delegate.logWindowController()->menuItem()->text(), "<LOGWINDOW>");
    EXPECT_EQ(CMetadataRegistry::getMultipleValuesPlaceholder(), CString("<multiple values>"));
    EXPECT_FALSE(CPreferences::getData(SPref{"locationURLBookmarkData"}).isEmpty());
    // Every kind of source-list item has its image from the resources.
    EXPECT_NE(CSMLItemSet::getImage(), nullptr);
    EXPECT_NE(CSMLItemSmartSet::getImage(), nullptr);
    EXPECT_NE(CSMLItemBin::getImage(), nullptr);
    EXPECT_NE(CSMLItemRecentSearch::getImage(), nullptr);

    // After launch an untitled window is a new search window.
    EXPECT_TRUE(delegate.applicationOpenUntitledFile());
    EXPECT_EQ(delegate.sessionWindows().size(), 2u);
}

TEST_F(LaunchTests, LaunchLoadsTheLocalDatabaseBehindTheSplashAndAsksNothing)
{
    CDatabase::resetForTesting();
    CDatabase::newMediaAssetLibrary(CDictionaryX(), 2);
    ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
    CDatabase::exportDatabaseToFile(CDatabase::findLocalDatabaseFile(true));
    CDatabase::waitUntilIdle();
    CDatabase::resetForTesting();
    ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
    CPreferences::set(SUInt32Pref{{"licenseAgreementVersion5.6.1Viewed"}, 0}, UInt32(1));

    QMenuBar menuBar;
    BRAppDelegate delegate(&menuBar);
    delegate.setMinimizeSplashScreenDelay(true);
    std::vector<QString> dialogs;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        dialogs.push_back(dialog->objectName());
        dialog->reject();
    });
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());

    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
    ASSERT_EQ(delegate.sessionWindows().size(), 1u);
    // The source list shows the library read behind the splash.
    SearchWindowController* controller = SearchWindowLaunch::controllerOfWindow(delegate.sessionWindows()[0]);
    ASSERT_NE(controller, nullptr);
    HYSearchMasterOutlineView* sources = controller->searchMasterOutlineView();
    int libraryRows = 0;
    for (int row = 0; row < sources->model()->rowCount(); row++) {
        QModelIndex heading = sources->model()->index(row, 0);
        for (int child = 0; child < sources->model()->rowCount(heading); child++)
            if (sources->itemAtIndex(sources->model()->index(child, 0, heading))->getType() ==
                kSMLItemTypeLibrary)
                libraryRows++;
    }
    EXPECT_EQ(libraryRows, 1);
    CDatabase::resetForTesting();
}

// The waveform overview of the first window draws in the colours of the registry launch built: its
// rulers stand on the overview's background colour.
TEST_F(LaunchTests, TheFirstWindowsWaveformOverviewDrawsInTheRegistrysColours)
{
    CDatabase::resetForTesting();
    CDatabase::newMediaAssetLibrary(CDictionaryX(), 2);
    CDatabase::exportDatabaseToFile(CDatabase::findLocalDatabaseFile(true));
    CDatabase::waitUntilIdle();
    CDatabase::resetForTesting();
    CPreferences::set(SUInt32Pref{{"licenseAgreementVersion5.6.1Viewed"}, 0}, UInt32(1));
    QMenuBar menuBar;
    BRAppDelegate delegate(&menuBar);
    delegate.setMinimizeSplashScreenDelay(true);
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    ASSERT_EQ(delegate.sessionWindows().size(), 1u);
    SearchWindowController* controller = SearchWindowLaunch::controllerOfWindow(delegate.sessionWindows()[0]);
    ASSERT_NE(controller, nullptr);

    // An asset of one track of 10 s with its overview, shown as the window shows a selected asset.
    std::unique_ptr<CMediaAsset> asset = testtake::oneTrackTake(true, true);
    MediaAssetAudioWaveformViewController* waveform = controller->mediaAssetAudioWaveformViewController();
    waveform->setMediaAssets(CMediaAssetArray(asset.get(), false));
    HYAudioWaveformOverviewView* view = waveform->audioWaveformOverviewView();
    view->resize(480, 120);
    const QImage image = view->grab().toImage();
    uitest::saveGrab(view, "overview");

    CColorRegistry* registry = HYWindow::getColorRegistry();
    ASSERT_NE(registry, nullptr);
    const CColor back =
        registry->getCurrentColorSet().getColor(CAudioWaveformChannelGUIElement::kColorGroupID, 'Back',
                                                CColor(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_EQ(back.getAlpha(), 1.0f);
    // Inside the frame, left of the level ruler's labels.
    const QColor shown = image.pixelColor(3, 4);
    const QColor expected = QColor::fromRgbF(back.getRed(), back.getGreen(), back.getBlue());
    EXPECT_NEAR(shown.red(), expected.red(), 1);
    EXPECT_NEAR(shown.green(), expected.green(), 1);
    EXPECT_NEAR(shown.blue(), expected.blue(), 1);
    EXPECT_EQ(shown.alpha(), 255);

    waveform->setMediaAssets(CMediaAssetArray());
    CDatabase::resetForTesting();
}

// Launch wired as in the application, less the windows that would outlive a test's delegate (the colour
// window keeps its registry); what it changes of the process goes back afterwards, however the test ends.
struct SLaunchWired
{
    SLaunchSeams mSeams = getLaunchSeams();
    SDatabaseInterfaceHooks mHooks = CDatabaseUI::getInterfaceHooks();
    SLaunchWired()
    {
        installLaunchWiring();
        getLaunchSeams().mMakeColorWindow = nullptr;
        getLaunchSeams().mMakeDatabaseUIController = nullptr;
    }
    SLaunchWired(const SLaunchWired&) = delete;
    SLaunchWired& operator=(const SLaunchWired&) = delete;
    ~SLaunchWired()
    {
        getLaunchSeams() = mSeams;
        CDatabaseUI::setInterfaceHooks(mHooks);
        CPreferences::set(kDatabaseAnalyzeAssetsInBackgroundPref, UInt32(1));
    }
};

// The first click of a new user: the empty library's Import Folders, in the application as launch wires it.
class FirstLaunchImportTests : public importuitest::ImportUITest
{
};

TEST_F(FirstLaunchImportTests, ImportFoldersOpensTheFolderPanelAndImportsWhatIsChosen)
{
    makeAudioFiles("Field recordings", numberedNames(3));
    CPreferences::set(SUInt32Pref{{"licenseAgreementVersion5.6.1Viewed"}, 0}, UInt32(1));
    // Launch installs the real background analyser: it is not to go on with the assets the test's end
    // takes away.
    CPreferences::set(kDatabaseAnalyzeAssetsInBackgroundPref, UInt32(0));
    const SLaunchWired launched;
    {
        QMenuBar menuBar;
        menuBar.addMenu("Brindlewood");
        BRAppDelegate delegate(&menuBar);
        delegate.setMinimizeSplashScreenDelay(true);
        AppShell shell(&delegate, &menuBar);
        shell.install();

        // The question, the folder panel (the folder chosen in it), the library's name (a new library),
        // and the import's status window.
        std::vector<std::string> dialogs;
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            dialogs.push_back(dialog->objectName().toStdString());
            if (dialog->objectName() == "EmptyDatabaseWindow") {
                uitest::saveGrab(dialog, "question");
                QTest::mouseClick(dialog->findChild<QPushButton*>("importFoldersButton"), Qt::LeftButton);
            } else if (auto* panel = qobject_cast<QFileDialog*>(dialog)) {
                panel->setDirectory(QString::fromStdString(mFolder));
                panel->selectFile(QString::fromStdString(pathOf("Field recordings")));
                static_cast<QDialog*>(panel)->accept();
            } else if (dialog->objectName() == "libraryNameForImportWindow") {
                QTest::mouseClick(dialog->findChild<QPushButton*>("theNewButton"), Qt::LeftButton);
            } else if (dialog->objectName() != "ImportUpdateFoldersFilesStatusWindow") {
                dialog->reject();
            }
        });
        ASSERT_TRUE(delegate.applicationDidFinishLaunching());
        ASSERT_TRUE(uitest::pumpUntil(
            [] { return ImportUpdateFoldersFilesToDatabaseUI::getRunningInstance() == nullptr; }));
        uitest::pumpFor(0.05);

        ASSERT_GE(dialogs.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(dialogs.begin(), dialogs.begin() + 3),
                  (std::vector<std::string>{"EmptyDatabaseWindow", "databaseImportFilesFoldersPanel",
                                            "libraryNameForImportWindow"}));
        ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
        EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getAllMediaAssets().getCount(), 3u);
        // Saved when the import ended, as plistlib reads the file.
        EXPECT_EQ(savedLibraries(), "Field recordings 3\n");
        // Launch went on to its search window.
        EXPECT_EQ(shell.sessionWindows().sessionWindowControllers().size(), 1u);
    }
}

// A sound editor's first hour: the empty library's Import Folders on three short WAVE files, the library
// named, clicked in the source list, one asset row clicked, two WAVE files added to the folder and
// Library ▸ Update Library, with the background analysis on. The waveform tab's own analyser announces
// its asset measured from inside its step, and the window's answer replaces that analyser: the step must
// not go on in a deleted job. Every asset ends measured and the tab shows the overview.
TEST_F(FirstLaunchImportTests, UpdateLibraryWithAnAssetSelectedMeasuresEverythingAndShowsItsOverview)
{
    makeAudioFiles("Field recordings", numberedNames(3));
    CPreferences::set(SUInt32Pref{{"licenseAgreementVersion5.6.1Viewed"}, 0}, UInt32(1));
    CPreferences::set(kDatabaseAnalyzeAssetsInBackgroundPref, UInt32(1));
    const SLaunchWired launched;
    // The fixture hands the database's analyser calls to a recorder, and launch builds the real analyser only
    // once a process: here the database reaches the real one, as in the application.
    startupJobsLayer();
    SMediaAssetAnalyzerHooks analyzerHooks;
    analyzerHooks.mAnalyzer = static_cast<const void*>(getDatabaseMediaAssetAnalyzer());
    analyzerHooks.mSetListener = [](CEventHandler* listener) {
        getDatabaseMediaAssetAnalyzer()->setListener(listener);
    };
    analyzerHooks.mAddMediaAssets = [](const CMediaAssetArray& assets) {
        getDatabaseMediaAssetAnalyzer()->addMediaAssets(assets);
    };
    analyzerHooks.mWake = [] { getDatabaseMediaAssetAnalyzer()->wake(); };
    analyzerHooks.mPark = [] { getDatabaseMediaAssetAnalyzer()->pause(); };
    CMediaAssetAnalyzerHooks::setHooks(analyzerHooks);

    QMenuBar menuBar;
    menuBar.addMenu("Brindlewood");
    BRAppDelegate delegate(&menuBar);
    delegate.setMinimizeSplashScreenDelay(true);
    AppShell shell(&delegate, &menuBar);
    shell.install();
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        if (dialog->objectName() == "EmptyDatabaseWindow") {
            QTest::mouseClick(dialog->findChild<QPushButton*>("importFoldersButton"), Qt::LeftButton);
        } else if (auto* panel = qobject_cast<QFileDialog*>(dialog)) {
            panel->setDirectory(QString::fromStdString(mFolder));
            panel->selectFile(QString::fromStdString(pathOf("Field recordings")));
            static_cast<QDialog*>(panel)->accept();
        } else if (dialog->objectName() == "libraryNameForImportWindow") {
            auto* name = dialog->findChild<QLineEdit*>("libraryNameTextField");
            name->selectAll();
            QTest::keyClicks(name, "Thunder and rain");
            QTest::mouseClick(dialog->findChild<QPushButton*>("theNewButton"), Qt::LeftButton);
        } else if (dialog->objectName() != "ImportUpdateFoldersFilesStatusWindow") {
            ADD_FAILURE() << "unexpected dialog " << dialog->objectName().toStdString();
            dialog->reject();
        }
    });
    auto importDone = [] { return ImportUpdateFoldersFilesToDatabaseUI::getRunningInstance() == nullptr; };
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    ASSERT_TRUE(uitest::pumpUntil(importDone));
    ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
    CMediaAssetLibrary* library = CDatabase::getMediaAssetLibraryAtIndex(0);
    EXPECT_EQ(library->getName().getUTF8String(), "Thunder and rain");
    ASSERT_EQ(shell.sessionWindows().sessionWindowControllers().size(), 1u);
    auto* controller =
        dynamic_cast<SearchWindowController*>(shell.sessionWindows().sessionWindowControllers()[0]);
    ASSERT_NE(controller, nullptr);
    QWidget* window = controller->sessionWindow();
    window->resize(1100, 720);
    uitest::pumpFor(0.05);

    // The library, clicked in the source list.
    HYSearchMasterOutlineView* sources = controller->searchMasterOutlineView();
    QModelIndex libraryRow;
    for (int row = 0; row < sources->model()->rowCount() && !libraryRow.isValid(); row++) {
        const QModelIndex heading = sources->model()->index(row, 0);
        sources->expand(heading);
        for (int child = 0; child < sources->model()->rowCount(heading); child++) {
            const QModelIndex index = sources->model()->index(child, 0, heading);
            if (sources->itemAtIndex(index)->getType() == kSMLItemTypeLibrary)
                libraryRow = index;
        }
    }
    ASSERT_TRUE(libraryRow.isValid());
    sources->scrollTo(libraryRow);
    QTest::mouseClick(sources->viewport(), Qt::LeftButton, Qt::NoModifier,
                      sources->visualRect(libraryRow).center());
    HYMediaAssetsOutlineView* list = controller->mediaAssetsOutlineView();
    ASSERT_TRUE(uitest::pumpUntil([&] { return list->allMediaAssets().getCount() == 3; }));

    // One asset row, clicked.
    CMediaAsset* clicked = list->allMediaAssets()[1];
    const QModelIndex assetRow = list->indexForMediaAsset(clicked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(assetRow).center());
    ASSERT_EQ(list->selectedMediaAssets().getCount(), 1u);
    ASSERT_EQ(list->selectedMediaAssets()[0], clicked);

    // Two more files, and Library ▸ Update Library.
    makeAudioFiles("Field recordings", {"tone 201.wav", "tone 202.wav"});
    QAction* update = nullptr;
    for (QAction* action : menuBar.findChildren<QAction*>("mbUpdateLibrary"))
        update = action;
    for (QAction* action : window->findChildren<QAction*>("mbUpdateLibrary"))
        update = action;
    ASSERT_NE(update, nullptr);
    // Menu items act on the active window.
    window->activateWindow();
    ASSERT_TRUE(uitest::pumpUntil([window] { return QApplication::activeWindow() == window; }));
    controller->validateMenuItem(update);
    ASSERT_TRUE(update->isEnabled());
    update->trigger();

    // The update, then the analysis, run to their end.
    MediaAssetAudioWaveformViewController* waveform = controller->mediaAssetAudioWaveformViewController();
    CMediaAssetAnalyzer* background = getDatabaseMediaAssetAnalyzer();
    ASSERT_NE(background, nullptr);
    auto measured = [](CMediaAsset* asset) {
        return asset->getFileMediaInfoAtIndex(0)
                   ->getAudioTrackMediaInfoAtIndex(0)
                   ->getAudioWaveformOverview()
                   .getNumBlocks() > 0;
    };
    // What is still under way, for a failure's message.
    auto state = [&] {
        std::string text = "import " + std::string(importDone() ? "done" : "running") + ", background " +
                           ((background->getCurrentAsset() != nullptr) ? "busy" : "idle") + " with " +
                           std::to_string(background->getQueueCount()) + " queued, tab analyser " +
                           ((waveform->mediaAssetAnalyzer() != nullptr) ? "present" : "none") + ", measured";
        const CMediaAssetArray assets = library->getAllMediaAssets();
        for (UInt32 i = 0; i < assets.getCount(); i++)
            text += measured(assets[i]) ? " yes" : " no";
        return text;
    };
    ASSERT_TRUE(uitest::pumpUntil([&] {
        if (!importDone() || (library->getAllMediaAssets().getCount() != 5))
            return false;
        if ((background->getCurrentAsset() != nullptr) || (background->getQueueCount() != 0))
            return false;
        if (waveform->mediaAssetAnalyzer() != nullptr)
            return false;
        const CMediaAssetArray assets = library->getAllMediaAssets();
        for (UInt32 i = 0; i < assets.getCount(); i++)
            if (!measured(assets[i]))
                return false;
        return true;
    })) << state();
    uitest::pumpFor(0.05);
    std::set<std::string> names;
    const CMediaAssetArray assets = library->getAllMediaAssets();
    for (UInt32 i = 0; i < assets.getCount(); i++)
        names.insert(assets[i]->getFileMediaInfoAtIndex(0)->getFilename().getUTF8String());
    EXPECT_EQ(names, (std::set<std::string>{"tone 101.wav", "tone 102.wav", "tone 103.wav", "tone 201.wav",
                                            "tone 202.wav"}));
    // The clicked row is still the one selected, and its overview is on show.
    ASSERT_EQ(list->selectedMediaAssets().getCount(), 1u);
    EXPECT_EQ(waveform->mediaAsset(), list->selectedMediaAssets()[0]);
    EXPECT_FALSE(waveform->audioWaveformOverviewView()->isHidden());
    EXPECT_TRUE(waveform->preparingAudioWaveformView()->isHidden());
    uitest::saveGrab(window, "updated-with-a-selection");
    CPresenter::setScriptedAnswerer(nullptr);
}

} // namespace
