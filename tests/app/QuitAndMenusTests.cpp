// Quitting with and without unsaved sessions, the menus every session window gets, and where new windows
// go.
#include "QuitTestSupport.h"

#include "../CommandOutput.h"
#include "../UnwritableFolder.h"
#include "../library/MediaAssetTestSupport.h"
#include "app/DatabaseInterface.h"
#include "library/CDatabase.h"
#include "library/CDatabaseUI.h"
#include "library/CMediaAssetLibrary.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "views/MenuAdditions.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/mount.h>

using namespace shelltest;
using quittest::QuitTests;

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
        // Nothing is closed before every question has been answered.
        {"review, cancelled at the second window", Termination::kReviewWindows, {2, 1}, false, 3, 3},
        {"cancel", Termination::kCancelQuit, {}, false, 1, 3},
        // The sessions' changes go, the database is still saved.
        {"quit at once", Termination::kQuitAtOnce, {}, true, 1, 0},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mWhat);
        mQuestions.clear();
        mWindowsOpenAtQuestion.clear();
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
        for (size_t open : mWindowsOpenAtQuestion)
            EXPECT_EQ(open, 3u);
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

// A saved search window is first in the list, an unsaved convert window second: a Cancel in the convert
// window's question must leave the search window as it was, although it had nothing to ask.
TEST_F(QuitTests, ACancelInTheQuitsQuestionLeavesEveryWindowOpen)
{
    ASSERT_NE(mWindows->createSearchWindowControllerWithFileOrNil(QString()), nullptr);
    SessionWindowController* search = mWindows->sessionWindowControllers().front();
    QPointer<QWidget> searchWindow = search->sessionWindow();
    search->session()->setFile(docFile("Search.brsf"));
    ASSERT_TRUE(search->saveAndReturnSuccess());
    ASSERT_FALSE(search->needToSaveSession());

    makeFolder("takes");
    testcommand::sRun("sox -n -r 8000 -b 16 -c 1 '" + pathOf("takes/take.wav") + "' synth 0.05 sine 440");
    mFileActions->performAction(kFilesActionImportToNewConvertSession, {urlOf(pathOf("takes/take.wav"))},
                                std::nullopt, std::nullopt, nullptr);
    ASSERT_EQ(mWindows->sessionWindowControllers().size(), 2u);
    auto* convert = dynamic_cast<AudioConvertWindowController*>(mWindows->sessionWindowControllers().back());
    ASSERT_NE(convert, nullptr);
    ASSERT_TRUE(
        uitest::pumpUntil([convert] { return convert->convertSession()->getMediaAssets().getCount() == 1; }));
    ASSERT_TRUE(convert->needToSaveSession());
    QPointer<QWidget> convertWindow = convert->sessionWindow();

    answer(std::nullopt, {1});
    pressKeysIn(searchWindow, QKeySequence("Ctrl+Q"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(mTermination->state(), Termination::kRepliedNo);
    EXPECT_EQ(mQuits, 0);
    EXPECT_EQ(mDatabaseSaves, 0);
    EXPECT_EQ(mQuestions, std::vector<std::string>{
                              "Do you want to save the changes you made in the session \"Untitled\"?"});
    uitest::pumpFor(0.05);
    ASSERT_FALSE(searchWindow.isNull());
    ASSERT_FALSE(convertWindow.isNull());
    EXPECT_TRUE(searchWindow->isVisible());
    EXPECT_TRUE(convertWindow->isVisible());
    EXPECT_EQ(mWindows->sessionWindowControllers().size(), 2u);
    EXPECT_TRUE(convert->needToSaveSession());
    uitest::saveGrab(searchWindow, "quit-cancelled-search-window");

    // Asked again, the same question comes, and Don't Save ends the quit with every window closed.
    mQuestions.clear();
    answer(std::nullopt, {2});
    pressKeysIn(searchWindow, QKeySequence("Ctrl+Q"));
    // Typed keys may come later than the press returns: the first quit's answer is still the state.
    ASSERT_TRUE(uitest::pumpUntil([this] { return mTermination->state() == Termination::kRepliedYes; }));
    EXPECT_EQ(mQuestions.size(), 1u);
    EXPECT_TRUE(mWindows->sessionWindowControllers().empty());
    EXPECT_EQ(mQuits, 1);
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

// A database that can't be saved at quit, through the program's own save: the user's data folder
// ($XDG_DATA_HOME, found once per process) is spoilt on disk in each of the ways an account can have it.
class QuitWithUnsavableDatabaseTests : public QuitTests
{
protected:
    enum ESetUp { kRegularFile, kBeneathARegularFile, kReadOnlyFolder, kReadOnlyMount };

    void SetUp() override
    {
        QuitTests::SetUp();
        DatabaseInterface::installHooks();
        mDataHome = std::getenv("XDG_DATA_HOME");
        mMountPoint = mDataHome;
        // What the other tests keep in the data folder waits aside.
        std::error_code error;
        std::filesystem::rename(mDataHome, mDataHome + ".kept", error);
        newChangedDatabase();
    }
    void TearDown() override
    {
        mend();
        std::error_code error;
        std::filesystem::rename(mDataHome + ".kept", mDataHome, error);
        CDatabase::resetForTesting();
        CDatabaseUI::setInterfaceHooks(SDatabaseInterfaceHooks());
        QuitTests::TearDown();
    }

    // A database with one library not yet saved, and a quit that saves it as the program does; only the
    // process's end is recorded.
    void newChangedDatabase()
    {
        CDatabase::resetForTesting();
        makeFolder("library");
        CDatabase::newMediaAssetLibrary(assettest::libraryDictionary("Field recordings", pathOf("library")),
                                        0);
        ASSERT_TRUE(CDatabase::needsSaving());
        Termination::SHooks hooks;
        hooks.mQuit = [this]() { mQuits++; };
        mTermination = std::make_unique<Termination>(*mWindows, hooks);
        mQuits = 0;
    }

    // Spoils the data folder; answers the folder the alert is to name and the system's reason.
    std::pair<std::string, std::string> spoil(ESetUp setUp)
    {
        switch (setUp) {
        case kRegularFile:
            writeFile(mDataHome, "not a folder");
            return {mDataHome, std::strerror(ENOTDIR)};
        case kBeneathARegularFile:
            // The folder's path leads through a file: a link stands for the variable's value, which can't
            // change in this process.
            writeFile(pathOf("plain"), "not a folder");
            std::filesystem::create_symlink(pathOf("plain") + "/data", mDataHome);
            return {mDataHome, std::strerror(ENOTDIR)};
        case kReadOnlyFolder:
            std::filesystem::create_directory(mDataHome);
            mUnwritable = std::make_unique<CUnwritableFolder>(mDataHome);
            return {mDataHome + "/Halcyra", mUnwritable->getRefusal()};
        case kReadOnlyMount:
            std::filesystem::create_directory(mDataHome);
            EXPECT_EQ(::mount("none", mDataHome.c_str(), "tmpfs", MS_RDONLY, nullptr), 0)
                << std::strerror(errno);
            mMounted = true;
            return {mDataHome + "/Halcyra", std::strerror(EROFS)};
        }
        return {};
    }

    void mend()
    {
        if (mMounted) {
            EXPECT_EQ(::umount(mMountPoint.c_str()), 0) << std::strerror(errno);
        }
        mMounted = false;
        mMountPoint = mDataHome;
        mUnwritable.reset();
        std::error_code error;
        std::filesystem::remove_all(mDataHome, error);
        std::filesystem::remove(pathOf("plain"), error);
    }

    // Clicks the buttons titled so in the alerts as they come, each after its step; records the texts.
    void answerInTurn(std::vector<QString> titles, std::function<void(size_t alert)> beforeAnswer = nullptr)
    {
        mQuestions.clear();
        CPresenter::setScriptedAnswerer([this, titles, beforeAnswer](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            const size_t index = mQuestions.size();
            mQuestions.push_back(box->text().toStdString());
            uitest::saveGrab(box, "alert-" + std::to_string(index));
            if (beforeAnswer)
                beforeAnswer(index);
            ASSERT_LT(index, titles.size()) << box->text().toStdString();
            QAbstractButton* button = uitest::findButton(box, titles[index]);
            ASSERT_NE(button, nullptr) << titles[index].toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
        });
    }

    std::string mDataHome;
    std::unique_ptr<CUnwritableFolder> mUnwritable;
    bool mMounted = false;
    // Where the file system of mMounted is: the data folder, or the database's own folder inside it.
    std::string mMountPoint;
};

const char* const kDatabaseQuestion = "Do you want to save the changes you made in the database?";

TEST_F(QuitWithUnsavableDatabaseTests, TheReasonIsShownAndTheQuitAsksRatherThanLosingTheChanges)
{
    const struct
    {
        const char* mWhat;
        ESetUp mSetUp;
    } cases[] = {
        {"the data folder is a regular file", kRegularFile},
        {"the data folder lies beneath a regular file", kBeneathARegularFile},
        {"the data folder is read-only", kReadOnlyFolder},
        {"the data folder is on a read-only mount", kReadOnlyMount},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mWhat);
        newChangedDatabase();
        auto [folder, reason] = spoil(test.mSetUp);
        const std::string alert =
            "The database could not be saved: the folder “" + folder + "” could not be made: " + reason + ".";

        // Cancel: the program goes on with its changes unsaved, and nothing was written anywhere else.
        answerInTurn({"OK", "Cancel"});
        mTermination->applicationShouldTerminate();
        ASSERT_TRUE(settled());
        EXPECT_EQ(mTermination->state(), Termination::kRepliedNo);
        EXPECT_EQ(mQuits, 0);
        EXPECT_EQ(mQuestions, (std::vector<std::string>{alert, kDatabaseQuestion}));
        EXPECT_TRUE(CDatabase::needsSaving());
        EXPECT_FALSE(CFileX::getPlaceholderFile().exists());

        // Quitting again, the user mends the folder while the alert is shown, then saves: the library is
        // in the file the next launch reads.
        answerInTurn({"OK", "Save"}, [this](size_t alert) {
            if (alert == 0)
                mend();
        });
        mTermination->applicationShouldTerminate();
        ASSERT_TRUE(settled());
        EXPECT_EQ(mTermination->state(), Termination::kRepliedYes);
        EXPECT_EQ(mQuits, 1);
        EXPECT_EQ(mQuestions.size(), 2u);
        EXPECT_FALSE(CDatabase::needsSaving());
        CDatabase::resetForTesting();
        EXPECT_TRUE(CDatabase::loadLocalDatabase());
        CDatabase::waitUntilIdle();
        ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
        EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getName().getUTF8String(), "Field recordings");
        EXPECT_FALSE(CFileX::getPlaceholderFile().exists());
        mend();
    }
}

TEST_F(QuitWithUnsavableDatabaseTests, DontSaveQuitsWithoutWritingAnything)
{
    spoil(kRegularFile);
    answerInTurn({"OK", "Don't Save"});
    mTermination->applicationShouldTerminate();
    ASSERT_TRUE(settled());
    EXPECT_EQ(mTermination->state(), Termination::kRepliedYes);
    EXPECT_EQ(mQuits, 1);
    ASSERT_EQ(mQuestions.size(), 2u);
    EXPECT_EQ(mQuestions[1], kDatabaseQuestion);
    EXPECT_TRUE(std::filesystem::is_regular_file(mDataHome));
    EXPECT_FALSE(CFileX::getPlaceholderFile().exists());
}

// The data folder is there and holds the database file of the last save, but the file can't be written
// anew: the folder is on a read-only mount, or its disk is full. Each save says why, Save in the quit's
// question tries again and says why again, and the file of the last save stays as it was.
TEST_F(QuitWithUnsavableDatabaseTests, AFileThatCannotBeWrittenIsToldEachTimeAndTheLastSaveIsKept)
{
    const struct
    {
        const char* mWhat;
        bool mFull;
        int mReason;
    } cases[] = {
        {"the data folder is on a read-only mount", false, EROFS},
        {"the data folder's disk is full", true, ENOSPC},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.mWhat);
        newChangedDatabase();
        const std::string folder = mDataHome + "/Halcyra";
        const std::string file = folder + "/Asset Database.hydb";
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::mount("brindlewood-test", folder.c_str(), "tmpfs", 0, "size=256k"), 0)
            << std::strerror(errno);
        mMounted = true;
        mMountPoint = folder;
        answerInTurn({});
        CDatabase::save();
        CDatabase::waitUntilIdle();
        ASSERT_FALSE(CDatabase::needsSaving());
        const std::string saved = testcommand::sRun("md5sum '" + file + "'");
        CDatabase::newMediaAssetLibrary(assettest::libraryDictionary("Foley", pathOf("library")), 0);
        ASSERT_TRUE(CDatabase::needsSaving());
        if (test.mFull) {
            // Whatever room is left is taken.
            std::ofstream filler(folder + "/filler", std::ios::binary);
            const std::string page(4096, '\0');
            while (filler.write(page.data(), std::streamsize(page.size())) && filler.flush()) {
            }
        } else {
            ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                << std::strerror(errno);
        }
        const std::string alert = "The database could not be saved: the file “" + file +
                                  "” could not be written: " + std::strerror(test.mReason) + ".";

        // A save of its own says why.
        answerInTurn({"OK"});
        CDatabase::save();
        CDatabase::waitUntilIdle();
        uitest::pumpFor(0.05);
        EXPECT_EQ(mQuestions, std::vector<std::string>{alert});
        EXPECT_TRUE(CDatabase::needsSaving());

        // At the quit: the reason, the question, Save tries again and the reason comes again; Cancel keeps
        // the program running with its changes.
        answerInTurn({"OK", "Save", "OK", "Cancel"});
        mTermination->applicationShouldTerminate();
        ASSERT_TRUE(settled());
        EXPECT_EQ(mTermination->state(), Termination::kRepliedNo);
        EXPECT_EQ(mQuits, 0);
        EXPECT_EQ(mQuestions, (std::vector<std::string>{alert, kDatabaseQuestion, alert, kDatabaseQuestion}));
        EXPECT_TRUE(CDatabase::needsSaving());
        EXPECT_EQ(testcommand::sRun("md5sum '" + file + "'"), saved);
        EXPECT_EQ(testcommand::sRun("ls -A '" + folder + "'"),
                  test.mFull ? "Asset Database.hydb\nfiller\n" : "Asset Database.hydb\n");
        mend();
    }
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

// Nothing of the maker's exists to send feedback to or to open: Send Feedback… is not offered, like the
// pages, and the Help menu left with nothing to offer is not shown, in the menu bar of every window.
TEST_F(MenusTests, TheHelpMenuOffersNoCommandThatCannotAct)
{
    QWidget plain;
    mMenus->makeMenuBar(&plain);
    AudioConvertWindowController* window = newConvertWindow();
    for (QWidget* shown : std::initializer_list<QWidget*>{&plain, window->sessionWindow()}) {
        SCOPED_TRACE(shown == &plain ? "without a session window" : "in a session window");
        QMenu* help = sMenu(shown, "helpMenuTitle");
        ASSERT_NE(help, nullptr);
        EXPECT_FALSE(sItem(shown, "sendFeedbackToHalcyra")->isVisible());
        EXPECT_FALSE(help->menuAction()->isVisible());
    }
    uitest::saveGrab(window->sessionWindow(), "menu-bar-without-help");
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
