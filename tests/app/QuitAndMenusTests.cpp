// Quitting with and without unsaved sessions, the menus every session window gets, and where new windows
// go.
#include "AppShellTestSupport.h"

#include "../library/MediaAssetTestSupport.h"
#include "library/CDatabase.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "views/MenuAdditions.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <filesystem>

using namespace shelltest;

namespace {

QAction* sItem(QWidget* window, const char* action)
{
    for (QAction* item : window->findChildren<QAction*>())
        if (item->objectName() == action)
            return item;
    return nullptr;
}

QMenu* sMenu(QWidget* window, const char* name)
{
    return window->findChild<QMenu*>(name);
}

class QuitTests : public ShellTest
{
protected:
    // Answers the count question with the button, and each window's own question with the next of the
    // answers (0 save, 1 cancel, 2 do not save); records the texts.
    void answer(std::optional<UInt32> countAnswer, std::vector<int> windowAnswers)
    {
        CPresenter::setScriptedAnswerer([this, countAnswer, windowAnswers](QDialog* dialog) mutable {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            mQuestions.push_back(box->text().toStdString());
            int button = 1;
            if (box->text().contains("sessions with unsaved changes"))
                button = countAnswer.value_or(1);
            else if (!windowAnswers.empty()) {
                button = windowAnswers.front();
                windowAnswers.erase(windowAnswers.begin());
            }
            QTest::mouseClick(box->findChild<QPushButton*>("alertButton" + QString::number(button)),
                              Qt::LeftButton);
        });
    }

    bool settled()
    {
        return uitest::pumpUntil([this]() {
            Termination::EState state = mTermination->state();
            return (state == Termination::kRepliedYes) || (state == Termination::kRepliedNo);
        });
    }

    std::vector<std::string> mQuestions;
};

TEST_F(QuitTests, NothingToSaveQuitsAtOnce)
{
    newConvertWindow();
    answer(std::nullopt, {});
    mTermination->applicationShouldTerminate();
    EXPECT_EQ(mTermination->state(), Termination::kRepliedYes);
    EXPECT_EQ(mQuits, 1);
    EXPECT_TRUE(mQuestions.empty());
    EXPECT_EQ(mDatabaseSaves, 0);
}

TEST_F(QuitTests, OneUnsavedSessionAsksOnlyItsOwnQuestionWhileEveryWindowIsClosed)
{
    newConvertWindow();
    newConvertWindow(true);
    newConvertWindow();
    answer(std::nullopt, {2});
    mTermination->applicationShouldTerminate();
    ASSERT_TRUE(settled());
    EXPECT_EQ(mTermination->state(), Termination::kRepliedYes);
    ASSERT_EQ(mQuestions.size(), 1u);
    EXPECT_EQ(mQuestions[0].find("sessions with unsaved changes"), std::string::npos);
    EXPECT_TRUE(mWindows->sessionWindowControllers().empty());
    EXPECT_EQ(mDatabaseSaves, 1);
    EXPECT_EQ(mQuits, 1);
}

TEST_F(QuitTests, TheCountQuestionDecidesWithTwoOrMoreUnsavedSessions)
{
    struct SCase
    {
        const char* mWhat;
        UInt32 mCountAnswer;
        std::vector<int> mWindowAnswers;
        bool mQuit;
        size_t mQuestions;
        size_t mWindowsLeft;
    };
    const SCase cases[] = {
        {"review: each window asks", Termination::kReviewWindows, {2, 2}, true, 3, 0},
        {"review, cancelled at the second window", Termination::kReviewWindows, {2, 1}, false, 3, 2},
        {"cancel", Termination::kCancelQuit, {}, false, 1, 3},
        // The sessions' changes go, the database is still saved.
        {"quit at once", Termination::kQuitAtOnce, {}, true, 1, 0},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mWhat);
        mQuestions.clear();
        mQuits = 0;
        mDatabaseSaves = 0;
        // A quit that was answered ends the process: each case starts as a new one.
        newTermination();
        while (!mWindows->sessionWindowControllers().empty())
            mWindows->sessionWindowControllers().front()->doClose();
        newConvertWindow(true);
        newConvertWindow(true);
        newConvertWindow();
        answer(test.mCountAnswer, test.mWindowAnswers);
        mTermination->applicationShouldTerminate();
        ASSERT_TRUE(settled());
        EXPECT_EQ(mQuits, test.mQuit ? 1 : 0);
        EXPECT_EQ(mDatabaseSaves, test.mQuit ? 1 : 0);
        ASSERT_EQ(mQuestions.size(), test.mQuestions);
        EXPECT_NE(mQuestions[0].find("You have 2 sessions"), std::string::npos) << mQuestions[0];
        EXPECT_EQ(mWindows->sessionWindowControllers().size(), test.mWindowsLeft);
        if (test.mQuit)
            continue;
        // Still running: closing a window afterwards closes only that window.
        EXPECT_FALSE(mTermination->applicationShouldTerminateInProgress());
        mWindows->sessionWindowControllers().back()->closeWindow();
        uitest::pumpFor(0.05);
        EXPECT_EQ(mWindows->sessionWindowControllers().size(), test.mWindowsLeft - 1);
        EXPECT_EQ(mQuits, 0);
    }
}

TEST_F(QuitTests, ADatabaseThatNeedsSavingIsSavedBeforeQuitting)
{
    mDatabaseNeedsSaving = true;
    answer(std::nullopt, {});
    mTermination->applicationShouldTerminate();
    // Deferred: the request returns before the walk.
    EXPECT_EQ(mTermination->state(), Termination::kDeferred);
    ASSERT_TRUE(settled());
    EXPECT_EQ(mDatabaseSaves, 1);
    EXPECT_EQ(mQuits, 1);
}

class MenusTests : public ShellTest
{
};

TEST_F(MenusTests, WithoutASessionWindowInFrontTaggedItemsAreDisabledAndTaggedSubmenusEmpty)
{
    QWidget plain;
    QMenuBar* bar = mMenus->makeMenuBar(&plain);
    QMenu* file = sMenu(&plain, "fileMenuTitle");
    ASSERT_NE(file, nullptr);
    QMenu tagged;
    tagged.addAction("left over");
    QAction* taggedItem = file->addMenu(&tagged);
    MenuAdditions::setTag(taggedItem, AppMenus::kSessionWindowTag);

    AppMenus::menuNeedsUpdate(file, nullptr);
    AppMenus::menuNeedsUpdate(&tagged, nullptr);
    EXPECT_TRUE(tagged.actions().isEmpty());
    for (const char* action : {"closeWindow", "saveSession", "saveSessionAs"})
        EXPECT_FALSE(sItem(&plain, action)->isEnabled()) << action;
    EXPECT_TRUE(sItem(&plain, "openSession")->isEnabled());
    // A shortcut does nothing either.
    EXPECT_FALSE(mMenus->performMenuItem(sItem(&plain, "saveSession")));
    (void)bar;
}

TEST_F(MenusTests, ASessionWindowsMenusFollowItsSession)
{
    AudioConvertWindowController* window = newConvertWindow();
    QWidget* shown = window->sessionWindow();
    QMenuBar* bar = shown->findChild<QMenuBar*>("sessionWindowMenuBar");
    ASSERT_NE(bar, nullptr);
    QMenu* file = sMenu(shown, "fileMenuTitle");
    AppMenus::menuNeedsUpdate(file, window);
    EXPECT_TRUE(sItem(shown, "closeWindow")->isEnabled());
    EXPECT_FALSE(sItem(shown, "saveSession")->isEnabled());
    window->session()->setModified(true);
    AppMenus::menuNeedsUpdate(file, window);
    EXPECT_TRUE(sItem(shown, "saveSession")->isEnabled());

    // Every command has a shortcut or an access key; the maker's pages are hidden.
    for (QAction* item : bar->findChildren<QAction*>()) {
        if (item->isSeparator() || item->objectName().isEmpty() || item->objectName() == "mainMenuWindowItem")
            continue;
        EXPECT_TRUE(!item->shortcut().isEmpty() || item->text().contains('&'))
            << item->objectName().toStdString() << " " << item->text().toStdString();
    }
    for (const char* page : {"goToHelpCenter", "goToHalcyraOnline", "viewUsersGuide", "viewWhatsNew"})
        EXPECT_FALSE(sItem(shown, page)->isVisible()) << page;
    uitest::saveGrab(shown, "menus-in-session-window");
}

TEST_F(MenusTests, DatabaseCommandsThatNeedALibraryWaitForOne)
{
    CDatabase::resetForTesting();
    QWidget plain;
    mMenus->makeMenuBar(&plain);
    QMenu* database = sMenu(&plain, "databaseMenuTitle");
    AppMenus::menuNeedsUpdate(database, nullptr);
    EXPECT_FALSE(sItem(&plain, "databaseImportMetadata")->isEnabled());
    EXPECT_FALSE(sItem(&plain, "databaseExportDatabase")->isEnabled());
    EXPECT_TRUE(sItem(&plain, "databaseImportDatabase")->isEnabled());
    makeFolder("Drums");
    CDatabase::newMediaAssetLibrary(assettest::libraryDictionary("Drums", mFolder + "/Drums"), 0);
    AppMenus::menuNeedsUpdate(database, nullptr);
    EXPECT_TRUE(sItem(&plain, "databaseImportMetadata")->isEnabled());
    EXPECT_TRUE(sItem(&plain, "databaseExportDatabase")->isEnabled());
    CDatabase::resetForTesting();
}

TEST_F(MenusTests, OpenRecentListsTheSessionFilesThatStillExist)
{
    QWidget plain;
    mMenus->makeMenuBar(&plain);
    QMenu* recent = plain.findChild<QMenu*>("openRecentSessionsMenu");
    ASSERT_NE(recent, nullptr);
    mMenus->updateOpenRecentSessionsMenu(recent);
    ASSERT_NE(sItem(&plain, "clearOpenRecentSessions"), nullptr);
    EXPECT_FALSE(sItem(&plain, "clearOpenRecentSessions")->isEnabled());

    std::string kept = makeConvertSessionFile("Kept.brcf");
    std::string gone = makeConvertSessionFile("Gone.brcf");
    CRecentItemsRegistry::addItem(kSessionRecentItemsCategory, docFile("Kept.brcf"));
    CRecentItemsRegistry::addItem(kSessionRecentItemsCategory, docFile("Gone.brcf"));
    std::filesystem::remove(gone);
    mMenus->updateOpenRecentSessionsMenu(recent);
    std::vector<QString> listed;
    for (QAction* item : recent->actions())
        if (item->objectName() == "openRecentSession")
            listed.push_back(item->data().toString());
    EXPECT_EQ(listed, std::vector<QString>{QString::fromStdString(kept)});
    EXPECT_TRUE(sItem(&plain, "clearOpenRecentSessions")->isEnabled());

    // Chosen, it opens the session; chosen again, it brings the same window forward.
    for (int time = 0; time < 2; time++)
        for (QAction* item : recent->actions())
            if (item->objectName() == "openRecentSession")
                item->trigger();
    EXPECT_EQ(mWindows->sessionWindowControllers().size(), 1u);

    mMenus->performMenuItem(sItem(&plain, "clearOpenRecentSessions"));
    mMenus->updateOpenRecentSessionsMenu(recent);
    EXPECT_EQ(CRecentItemsRegistry::getItemCount(kSessionRecentItemsCategory), 0u);
    EXPECT_FALSE(sItem(&plain, "clearOpenRecentSessions")->isEnabled());
}

TEST_F(MenusTests, OpenPanelsShowWhatTheirModeOffers)
{
    makeFolder("folder");
    makeFile("a.brcf", "x");
    makeFile("b.bwsf", "x");
    makeFile("c.wav", "x");
    makeFile("tool", "#!/bin/sh\n");
    std::filesystem::permissions(pathOf("tool"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    CSearchSession::registerFileExtension(CString("bwsf"));
    struct SCase
    {
        const char* mName;
        bool mModes[3];
    };
    const SCase cases[] = {
        {"folder", {true, true, true}},  {"a.brcf", {true, true, false}}, {"b.bwsf", {true, true, false}},
        {"c.wav", {true, false, false}}, {"tool", {true, false, true}},
    };
    for (const SCase& test : cases)
        for (UInt64 mode = 0; mode < 3; mode++)
            EXPECT_EQ(AppMenus::shouldEnableURL(mode, QString::fromStdString(pathOf(test.mName))),
                      test.mModes[mode])
                << test.mName << " in mode " << mode;
}

TEST_F(MenusTests, TheOpenWithListTakesTheChosenProgram)
{
    makeFile("tool", "#!/bin/sh\n");
    std::filesystem::permissions(pathOf("tool"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    COpenWithApplicationsRegistry::unload();
    UInt32 before = COpenWithApplicationsRegistry::getNumOpenWithApplications();
    QString title;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* panel = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(panel, nullptr);
        title = panel->windowTitle();
        panel->selectFile(QString::fromStdString(pathOf("tool")));
        static_cast<QDialog*>(panel)->accept();
    });
    mMenus->addOpenWithApplication();
    EXPECT_EQ(title, "Add Application");
    EXPECT_EQ(COpenWithApplicationsRegistry::getNumOpenWithApplications(), before + 1);
}

TEST_F(MenusTests, TheDatabaseImportPanelTakesFoldersAsWellAsFiles)
{
    makeFolder("music");
    makeFile("music/a.wav", "x");
    makeFile("b.wav", "x");
    // A folder chosen and confirmed is taken, not opened; so are files.
    for (const std::vector<std::string>& chosen :
         {std::vector<std::string>{"music"}, std::vector<std::string>{"b.wav"}}) {
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            auto* panel = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(panel, nullptr);
            panel->setDirectory(QString::fromStdString(mFolder));
            panel->selectFile(QString::fromStdString(pathOf(chosen.front())));
            uitest::saveGrab(panel, "import-panel");
            static_cast<QDialog*>(panel)->accept();
        });
        mMenus->databaseImportFoldersFiles();
    }
    EXPECT_EQ(mImports, (std::vector<std::vector<std::string>>{{"folder " + pathOf("music")},
                                                               {"file " + pathOf("b.wav")}}));
}

TEST_F(MenusTests, ASearchWindowIsListedAsASessionWindowWithTheMenus)
{
    QWidget* window = mWindows->createSearchWindowControllerWithFileOrNil(QString());
    ASSERT_NE(window, nullptr);
    // The list owns its controller, as it owns the convert windows'.
    ASSERT_EQ(mWindows->sessionWindowControllers().size(), 1u);
    EXPECT_TRUE(mWindows->plainWindows().empty());
    EXPECT_EQ(mWindows->sessionWindowControllers()[0]->sessionWindow(), window);
    EXPECT_NE(sMenu(window, "fileMenuTitle"), nullptr);
    EXPECT_NE(sItem(window, "openSession"), nullptr);
    EXPECT_TRUE(mWindows->haveASearchWindowController());
}

TEST_F(MenusTests, FeedbackOnlyLogsItsLine)
{
    CLogCapture log;
    AppMenus::sendFeedbackToHalcyra();
    EXPECT_NE(log.take().find("Unable to send feedback to Halcyra..."), std::string::npos);
}

TEST_F(MenusTests, TwoWindowsAtOneOriginAreCascadedOnce)
{
    AudioConvertWindowController* first = newConvertWindow();
    AudioConvertWindowController* second = newConvertWindow();
    AudioConvertWindowController* third = newConvertWindow();
    QPoint a = first->sessionWindow()->pos();
    QPoint b = second->sessionWindow()->pos();
    QPoint c = third->sessionWindow()->pos();
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    // Asked again, a window that shares no origin stays.
    mWindows->sessionWindowControllerAdjustWindowOriginIfNecessary(second);
    EXPECT_EQ(second->sessionWindow()->pos(), b);
}

} // namespace
