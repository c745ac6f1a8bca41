// The whole launch over a fresh home: no database file yet, the licence already accepted. Launch asks what
// to import, opens exactly one window over the local database and only then accepts untitled windows.
#include "app/AboutWindowController.h"
#include "app/AppDelegate.h"
#include "app/LogWindowController.h"
#include "framework/CDictionaryX.h"
#include "framework/CFileX.h"
#include "framework/CURLX.h"
#include "jobs/sourcelist/CSMLItem.h"
#include "library/CDatabase.h"
#include "library/CMetadataRegistry.h"
#include "toolbox/CPreferences.h"
#include "views/CPresenter.h"
#include "views/HYWindow.h"

#include "../WidgetTestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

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
    QLabel* database = first->findChild<QLabel*>("databaseTextField");
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(database->text().endsWith("/Halcyra/Asset Database.hydb"));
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
    EXPECT_EQ(delegate.sessionWindows()[0]->findChild<QListWidget*>("librariesList")->count(), 1);
    CDatabase::resetForTesting();
}

} // namespace
