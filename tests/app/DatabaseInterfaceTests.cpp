// The database's questions to the user, answered by clicking the real alerts, panels and windows: what
// each shows, what each answer means to the caller, and the database's operations that ask them.
#include "ImportUITestSupport.h"

#include "../jobs/sourcelist/SourceListTestSupport.h"
#include "../library/MediaAssetTestSupport.h"

#include "app/DatabaseInterface.h"
#include "app/DatabaseUIController.h"
#include "app/ITunesLibraryImporterUI.h"
#include "app/ImportUpdateFoldersFilesToDatabaseUI.h"
#include "app/LibraryNameForImportWindowController.h"
#include "library/CDatabaseUI.h"
#include "panels/SmartSetSettingsWindowController.h"
#include "platform/MainLoop.h"
#include "toolbox/ResultCodes.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cerrno>
#include <fstream>
#include <functional>
#include <set>

using namespace importuitest;
using sourcelisttest::addAssets;
using sourcelisttest::libraryDictionary;
using sourcelisttest::newSet;

namespace {

std::string yesNo(bool answer)
{
    return answer ? "yes" : "no";
}

// What an alert showed and how it was answered.
struct SShownAlert
{
    std::string mMessage;
    std::string mInformative;
    std::vector<std::string> mButtons;
    bool mHasSuppressionBox = false;
    bool mAppModal = false;
    QMessageBox::Icon mIcon = QMessageBox::NoIcon;
};

// GoogleTest makes a new fixture object for each test, so the recorded alerts, the queued answers
// and the callback start out empty. The database, its preferences and the hooks live outside the
// object and are put in order by SetUp and TearDown.
class DatabaseInterfaceTest : public ImportUITest
{
protected:
    void SetUp() override
    {
        ImportUITest::SetUp();
        DatabaseInterface::installHooks();
        // The removal question is asked while this preference is 1. It is set here because ticking
        // the box in the alert turns it to 0, which would silence the question wherever the value
        // was carried over.
        CPreferences::set(kDisplayConfirmRemoveAssetAlertPref, SInt32(1));
        CPresenter::setScriptedAnswerer([this](QDialog* dialog) { answer(dialog); });
    }
    void TearDown() override
    {
        // The answerer captures this fixture, so it goes first, before anything below can bring up
        // another dialog. The shared controller is released next, then the hooks are replaced by
        // an empty table, and the base class clears up last.
        CPresenter::setScriptedAnswerer(nullptr);
        DatabaseUIController::releaseSharedForTesting();
        CDatabaseUI::setInterfaceHooks(SDatabaseInterfaceHooks());
        ImportUITest::TearDown();
    }

    // Runs while the asking call is still waiting for its dialog. It has to close the dialog, by a
    // click here or through mOnDialog, for a modal call to return.
    void answer(QDialog* dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            // The alert is copied into plain values before the click, since the box may not
            // outlive its answer. The button titles are added separately in the loop below, in the
            // order in which the box lists them.
            SShownAlert shown{
                box->text().toStdString(),  box->informativeText().toStdString(),          {},
                box->checkBox() != nullptr, box->windowModality() == Qt::ApplicationModal, box->icon()};
            for (QAbstractButton* button : box->buttons())
                shown.mButtons.push_back(button->text().toStdString());
            mAlerts.push_back(shown);
            // The insertion succeeds the first time a message is seen in this test, so a question
            // asked in several cases is pictured once. The picture's number is the size of the set
            // after the insertion: the first message gives "alert1".
            if (mPictured.insert(box->text().toStdString()).second)
                uitest::saveGrab(box, "alert" + std::to_string(mPictured.size()));
            // The box has to be ticked before the button is clicked, because the click ends the
            // alert and the asker then reads the box.
            if (mTickSuppressionBox && box->checkBox() != nullptr)
                box->checkBox()->setChecked(true);
            // The answers are given as titles of the table, so that a test reads as a person clicks.
            QAbstractButton* button =
                uitest::findButton(box, mAlertAnswers.empty() ? "?" : mAlertAnswers.front());
            // Each title serves one alert and is taken off the front. When none is left, "?" is
            // looked for instead; the alerts here have no such button, so an unexpected alert
            // fails the assertion below and its message names it.
            if (!mAlertAnswers.empty())
                mAlertAnswers.erase(mAlertAnswers.begin());
            ASSERT_NE(button, nullptr) << "no such button on " << shown.mMessage;
            button->click();
            return;
        }
        // Dialogs other than message boxes are noted by object name and left to the test's
        // callback. Without a callback nothing is done to them.
        mDialogs.push_back(dialog->objectName().toStdString());
        if (mOnDialog)
            mOnDialog(dialog);
    }

    // Makes the library's folder on disk as well, so that its location exists. The assets are
    // entries in the database without files of their own, which matters to the removal tests: no
    // question about the Trash follows.
    CMediaAssetLibrary* addLibrary(const char* name, UInt32 assets = 0)
    {
        std::string path = pathOf(name);
        std::filesystem::create_directories(path);
        CMediaAssetLibrary* library = CDatabase::newMediaAssetLibrary(libraryDictionary(name, path), 0);
        addAssets(library, assets);
        return library;
    }
    CMediaAssetSet* addSet(const char* name, bool smart, CMediaAssetSet* parent = nullptr)
    {
        CMediaAssetSet* set = newSet(name, smart, CMediaAssetArray(), parent);
        // Just a set without a parent is added to the database here. One with a parent is given it
        // in newSet, and adding it here too would enter it a second time at the top level.
        if (parent == nullptr)
            CDatabase::addMediaAssetSet(set);
        return set;
    }
    // Texts are taken from the DatabaseUI table where a test cares that the right entry is used
    // and not how it is worded.
    static QString text(const char* key) { return CStringsTable::getString("DatabaseUI", key); }

    std::vector<SShownAlert> mAlerts;
    std::vector<QString> mAlertAnswers;
    bool mTickSuppressionBox = false;
    std::set<std::string> mPictured;
    std::vector<std::string> mDialogs;
    std::function<void(QDialog*)> mOnDialog;
};

// Every alert of the database: its texts, its icon (a question, or a failure in red) and the meaning of
// each of its buttons.
TEST_F(DatabaseInterfaceTest, AlertsShowTheirTextsAndAnswerByButton)
{
    CMediaAssetLibrary* drums = addLibrary("Drums", 2);
    CMediaAssetLibrary* keys = addLibrary("Keys", 1);
    CMediaAssetSet* favourites = addSet("Favourites", false);
    CMediaAssetSet* loud = addSet("Loud", true);
    CMediaAssetArray one;
    one.add(drums->getMediaAssets()[0]);
    // Holds both assets of "Drums", for the plural wording of the questions; the array above holds
    // the first one alone, for the singular.
    CMediaAssetArray two = drums->getMediaAssets();
    TPtrArray<CMediaAssetLibrary*> oneLibrary, twoLibraries;
    oneLibrary.add(drums);
    twoLibraries.add(drums), twoLibraries.add(keys);
    TPtrArray<CMediaAssetSet*> oneSet, twoSets;
    oneSet.add(favourites);
    twoSets.add(favourites), twoSets.add(loud);

    // One row asks one question and gives one answer. The hooks answer with a number, a yes or no,
    // or a yes or no with a second flag, so mAsk writes the result out as a string and all the
    // rows share one comparison.
    struct SCase
    {
        const char* mName;
        std::function<std::string()> mAsk; // the hook's answer, written out
        const char* mClick;
        std::string mExpectedAnswer;
        std::string mExpectedMessage;
        bool mSuppressionBox;
        // A question, unless the alert tells of a failure.
        QMessageBox::Icon mIcon = QMessageBox::Question;
    };
    auto removeAssets = [](const CMediaAssetArray& assets) {
        // Starts as true, so an expected "no" in second place shows that the hook wrote the state
        // of the unticked box and did not leave the variable alone.
        bool suppress = true;
        bool remove = DatabaseInterface::confirmRemoveMediaAssets(assets, suppress);
        return yesNo(remove) + "/" + yesNo(suppress);
    };
    auto moveToTrash = [](const CMediaAssetArray& assets) {
        // Starts as false, so the "yes/yes" of Move to Trash shows the hook setting it. The first
        // word tells whether the removal goes on and the second whether the files go too: Keep
        // File gives "yes/no" and Cancel "no/no".
        bool move = false;
        bool go = DatabaseInterface::confirmMoveMediaAssetFilesToTrash(assets, move);
        return yesNo(go) + "/" + yesNo(move);
    };
    // The same question appears in several rows with different buttons, which pins down the
    // meaning of each button. For the import, Add, Replace and Cancel must come back as 0, 1 and
    // 2.
    const std::vector<SCase> cases = {
        {"import adds", [] { return std::to_string(DatabaseInterface::askImportDatabaseAction()); }, "Add",
         "0", "Add the imported libraries and sets to the database?", false},
        {"import replaces", [] { return std::to_string(DatabaseInterface::askImportDatabaseAction()); },
         "Replace", "1", "Add the imported libraries and sets to the database?", false},
        {"import cancelled", [] { return std::to_string(DatabaseInterface::askImportDatabaseAction()); },
         "Cancel", "2", "Add the imported libraries and sets to the database?", false},
        {"one library",
         [&] { return yesNo(DatabaseInterface::confirmRemoveMediaAssetLibraries(oneLibrary)); }, "Remove",
         "yes", "Remove the library “Drums” from the database?", false},
        {"one library kept",
         [&] { return yesNo(DatabaseInterface::confirmRemoveMediaAssetLibraries(oneLibrary)); }, "Cancel",
         "no", "Remove the library “Drums” from the database?", false},
        {"two libraries",
         [&] { return yesNo(DatabaseInterface::confirmRemoveMediaAssetLibraries(twoLibraries)); }, "Remove",
         "yes", "Remove the selected libraries from the database?", false},
        {"one asset", [&] { return removeAssets(one); }, "Remove", "yes/no",
         "Remove the selected asset from the database?", true},
        {"two assets", [&] { return removeAssets(two); }, "Cancel", "no/no",
         "Remove the selected assets from the database?", true},
        {"keep the file", [&] { return moveToTrash(one); }, "Keep File", "yes/no", "Keep the asset's file?",
         false},
        {"file to the trash", [&] { return moveToTrash(one); }, "Move to Trash", "yes/yes",
         "Keep the asset's file?", false},
        {"files kept, cancelled", [&] { return moveToTrash(two); }, "Cancel", "no/no",
         "Keep the assets' files?", false},
        {"delete now", [] { return yesNo(DatabaseInterface::confirmRemoveMediaAssetFilesNow(3)); },
         "Delete Now", "yes", "Some files could not be moved to the Trash.", false, QMessageBox::Critical},
        {"keep them", [] { return yesNo(DatabaseInterface::confirmRemoveMediaAssetFilesNow(3)); },
         "Keep Them", "no", "Some files could not be moved to the Trash.", false, QMessageBox::Critical},
        {"one set", [&] { return yesNo(DatabaseInterface::confirmRemoveMediaAssetSets(oneSet)); }, "Remove",
         "yes", "Remove the set “Favourites”?", false},
        {"two sets", [&] { return yesNo(DatabaseInterface::confirmRemoveMediaAssetSets(twoSets)); }, "Cancel",
         "no", "Remove the selected sets?", false},
        {"unreadable file replaced",
         [] {
             // The message is expected to show the last part of the path, "Asset Database.hydb",
             // without its folder. The file is not created by this test.
             return yesNo(DatabaseInterface::confirmReplaceUnreadableDatabase(
                 CFileX(CURLX(CString("/tmp/Asset Database.hydb"), false, CURLX::kPathStylePOSIX))));
         },
         "Save", "yes", "The database file “Asset Database.hydb” could not be read.", false,
         QMessageBox::Critical},
        {"unreadable file kept",
         [] {
             return yesNo(DatabaseInterface::confirmReplaceUnreadableDatabase(
                 CFileX(CURLX(CString("/tmp/Asset Database.hydb"), false, CURLX::kPathStylePOSIX))));
         },
         "Don't Save", "no", "The database file “Asset Database.hydb” could not be read.", false,
         QMessageBox::Critical},
        {"a folder not made",
         [] {
             // This hook has nothing to answer, so the fixed word "told" shows that it returned
             // once OK was clicked. The expected message gets its reason from getErrorDescription
             // for the same EACCES code, so the test does not depend on the system's wording.
             DatabaseInterface::reportDatabaseFolderNotMade(CString("/tmp/Nowhere"),
                                                            makePOSIXResultCode(EACCES));
             return std::string("told");
         },
         "OK", "told",
         "The database could not be saved: the folder “/tmp/Nowhere” could not be made: " +
             getErrorDescription(makePOSIXResultCode(EACCES)).getUTF8String() + ".",
         false, QMessageBox::Critical},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // Emptied for each row, so that exactly one alert per question can be demanded and index 0
        // is the alert of this row.
        mAlerts.clear();
        mAlertAnswers = {QString::fromUtf8(test.mClick)};
        EXPECT_EQ(test.mAsk(), test.mExpectedAnswer);
        ASSERT_EQ(mAlerts.size(), 1u);
        EXPECT_EQ(mAlerts[0].mMessage, test.mExpectedMessage);
        EXPECT_EQ(mAlerts[0].mHasSuppressionBox, test.mSuppressionBox);
        // Each alert has to block the whole application, since the caller waits for the answer
        // before it changes the database.
        EXPECT_TRUE(mAlerts[0].mAppModal);
        EXPECT_EQ(mAlerts[0].mIcon, test.mIcon);
        EXPECT_EQ(mAlerts[0].mInformative.find('<'), std::string::npos) << mAlerts[0].mInformative;
    }
}

// The one asset's question with its box ticked is the last one asked: the database remembers the choice.
TEST_F(DatabaseInterfaceTest, TickingTheBoxStopsFurtherRemovalQuestions)
{
    CMediaAssetLibrary* drums = addLibrary("Drums", 3);
    CMediaAssetArray assets = drums->getMediaAssets();
    // One asset of the three, so that the alert uses its singular wording and two assets stay
    // behind for the second removal.
    CMediaAssetArray first;
    first.add(assets[0]);
    mTickSuppressionBox = true;
    mAlertAnswers = {"Remove"};
    // The assets have no files: there is nothing to ask about the Trash.
    EXPECT_TRUE(CDatabase::removeMediaAssets(first, true));
    ASSERT_EQ(mAlerts.size(), 1u);
    EXPECT_EQ(mAlerts[0].mMessage, "Remove the selected asset from the database?");
    // The tick must have reached the preferences, which is what the second removal goes by. The
    // library goes from 3 assets to 2 here and to 0 below.
    EXPECT_EQ(CPreferences::getSInt32(kDisplayConfirmRemoveAssetAlertPref), 0);
    EXPECT_EQ(drums->getMediaAssets().getCount(), 2u);

    // Fetched again after the first removal, because the earlier array still lists the asset that
    // is gone.
    CMediaAssetArray rest = drums->getMediaAssets();
    // No answer is queued any more. If the question came up again, answer would find no button to
    // click, and the count of alerts below would be 2 instead of 1.
    EXPECT_TRUE(CDatabase::removeMediaAssets(rest, true));
    EXPECT_EQ(mAlerts.size(), 1u);
    EXPECT_EQ(drums->getMediaAssets().getCount(), 0u);
}

TEST_F(DatabaseInterfaceTest, DecliningTheRemovalKeepsAssetsAndTheQuestion)
{
    CMediaAssetLibrary* drums = addLibrary("Drums", 2);
    CMediaAssetArray assets = drums->getMediaAssets();
    mAlertAnswers = {"Cancel"};
    // Cancel must end the whole operation: the call returns false and there is a single alert, so
    // no further question follows the declined one.
    EXPECT_FALSE(CDatabase::removeMediaAssets(assets, true));
    ASSERT_EQ(mAlerts.size(), 1u);
    EXPECT_EQ(mAlerts[0].mMessage, "Remove the selected assets from the database?");
    EXPECT_EQ(drums->getMediaAssets().getCount(), 2u);
    // The box was not ticked, so the preference keeps the 1 from SetUp and the next removal asks
    // again.
    EXPECT_EQ(CPreferences::getSInt32(kDisplayConfirmRemoveAssetAlertPref), 1);
}

// The file panels: their kind, title, filter and proposed name, and the file or folder they answer.
TEST_F(DatabaseInterfaceTest, FilePanelsOfImportExportAndReconnect)
{
    CMediaAssetLibrary* drums = addLibrary("Drums");
    std::filesystem::create_directories(pathOf("moved"));
    // The import panel accepts existing files, so there has to be one to choose. Its content does
    // not matter, as the hook returns the chosen file without this test importing it.
    std::ofstream(pathOf("old.hydb")) << "x";
    // What the panel showed, copied out while it is open, because the checks run after the hook
    // has returned and the panel is finished with.
    struct SSeen
    {
        std::string mTitle;
        QFileDialog::FileMode mMode;
        QFileDialog::AcceptMode mAcceptMode;
        QStringList mFilters;
        std::string mProposed;
        bool mDirsOnly;
    } seen{};
    std::string choose;
    // One callback serves all the panels. It captures choose by reference, so the test steers the
    // next panel by assigning a path first; an empty path stands for a person who cancels.
    mOnDialog = [&](QDialog* dialog) {
        auto* panel = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(panel, nullptr);
        uitest::saveGrab(panel, panel->objectName().toStdString());
        seen = {panel->windowTitle().toStdString(),
                panel->fileMode(),
                panel->acceptMode(),
                panel->nameFilters(),
                panel->findChild<QLineEdit*>("fileNameEdit") != nullptr
                    ? panel->findChild<QLineEdit*>("fileNameEdit")->text().toStdString()
                    : "",
                panel->testOption(QFileDialog::ShowDirsOnly)};
        // The panel's properties have been recorded by now, so a cancelled panel leaves a record
        // too.
        if (choose.empty()) {
            panel->reject();
            return;
        }
        panel->selectFile(QString::fromStdString(choose));
        // QFileDialog declares accept as protected, while it is public in QDialog. The call
        // through the base class is virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(panel)->accept();
    };

    // A file object to be overwritten by the hooks. Each successful call has to replace it, which
    // the path comparisons confirm.
    CFileX file = CFileX::getPlaceholderFile();
    choose = pathOf("old.hydb");
    ASSERT_TRUE(DatabaseInterface::getImportDatabaseFile(file));
    EXPECT_EQ(file.getURL().getFilesystemPath().getUTF8String(), pathOf("old.hydb"));
    EXPECT_EQ(seen.mTitle, "Import Database");
    EXPECT_EQ(seen.mMode, QFileDialog::ExistingFile);
    EXPECT_EQ(seen.mFilters, QStringList{"*.hydb"});

    // This file does not exist, which a panel for saving has to accept, unlike the one for opening
    // above.
    choose = pathOf("copy.hydb");
    ASSERT_TRUE(DatabaseInterface::getExportDatabaseFile(file));
    EXPECT_EQ(file.getURL().getFilesystemPath().getUTF8String(), pathOf("copy.hydb"));
    EXPECT_EQ(seen.mTitle, "Export Database");
    EXPECT_EQ(seen.mAcceptMode, QFileDialog::AcceptSave);
    // The proposed name is read from the panel before the callback selects copy.hydb, so it is the
    // name the application offered.
    EXPECT_EQ(seen.mProposed, text("exportDatabaseInitialFilename").toStdString());

    CFolderX folder;
    choose = pathOf("moved");
    ASSERT_TRUE(DatabaseInterface::getReconnectMediaAssetLibraryFolder(drums, folder));
    EXPECT_EQ(folder.getPath().getUTF8String(), pathOf("moved"));
    EXPECT_EQ(seen.mTitle, "Reconnect the Library “Drums”");
    EXPECT_EQ(seen.mMode, QFileDialog::Directory);
    EXPECT_TRUE(seen.mDirsOnly);

    // From here on each panel is rejected, and all three hooks must answer false.
    choose.clear();
    EXPECT_FALSE(DatabaseInterface::getImportDatabaseFile(file));
    EXPECT_FALSE(DatabaseInterface::getExportDatabaseFile(file));
    EXPECT_FALSE(DatabaseInterface::getReconnectMediaAssetLibraryFolder(drums, folder));
    // Neither choosing nor cancelling may bring up an alert. The mere count would show one, even
    // if it had been answered.
    EXPECT_TRUE(mAlerts.empty());
}

// Reconnect Library with a folder that holds none of the library's files: the user is told which folder
// and which library, and the library stays where it was; a folder holding its files is taken silently.
TEST_F(DatabaseInterfaceTest, ReconnectingToAFolderWithoutTheLibrarysFilesSaysSo)
{
    // The library is built from a dictionary with one asset that lists kick.wav. The reconnection
    // needs at least one file name to look for, which the assets made by addLibrary do not
    // provide.
    CArrayX assets;
    assets += assettest::assetDictionary(1, {"kick.wav"});
    CDictionaryX dictionary = libraryDictionary("Drums", pathOf("Drums"));
    dictionary.setArray(CString("mediaAssets"), assets);
    CMediaAssetLibrary* drums = CDatabase::newMediaAssetLibrary(dictionary, 0);
    ASSERT_NE(drums, nullptr);
    std::filesystem::create_directories(pathOf("Elsewhere"));
    // The folder is not empty but holds a file of another name, so the refusal has to come from
    // comparing names and not from finding nothing at all.
    std::ofstream(pathOf("Elsewhere/other.wav")) << "x";
    std::filesystem::create_directories(pathOf("Moved"));
    std::ofstream(pathOf("Moved/kick.wav")) << "x";
    std::string choose;
    mOnDialog = [&](QDialog* dialog) {
        auto* panel = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(panel, nullptr);
        panel->selectFile(QString::fromStdString(choose));
        static_cast<QDialog*>(panel)->accept();
    };
    // One answer for one expected alert. The second reconnection has none left, so an alert there
    // would fail in the answer method.
    mAlertAnswers = {"OK"};

    choose = pathOf("Elsewhere");
    // The panel itself is accepted here; the false result comes from the check of the folder
    // afterwards. The location must still be the old one.
    EXPECT_FALSE(CDatabase::reconnectMediaAssetLibrary(drums));
    ASSERT_EQ(mAlerts.size(), 1u);
    EXPECT_EQ(mAlerts[0].mMessage,
              "The folder “" + pathOf("Elsewhere") + "” holds none of the files of the library “Drums”.");
    EXPECT_EQ(mAlerts[0].mInformative, text("reconnectFolderWithoutLibraryFilesInfoText").toStdString());
    EXPECT_EQ(mAlerts[0].mButtons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(drums->getLocation().getPath().getUTF8String(), pathOf("Drums"));

    choose = pathOf("Moved");
    EXPECT_TRUE(CDatabase::reconnectMediaAssetLibrary(drums));
    // Still the one alert from the first attempt, so the matching folder was taken without a word,
    // and the location now points to it.
    EXPECT_EQ(mAlerts.size(), 1u);
    EXPECT_EQ(drums->getLocation().getPath().getUTF8String(), pathOf("Moved"));
}

// Importing a database file: nothing is asked while the database is empty; with libraries the question
// decides. The file is a real export, read back through the reading panel.
TEST_F(DatabaseInterfaceTest, ImportingADatabaseAsksOnlyWhenLibrariesExist)
{
    // Called for its effect of creating the shared controller before the database starts to work;
    // the pointer is not needed here.
    DatabaseUIController::sharedDatabaseUIController();
    addLibrary("Drums", 2);
    std::string exported = pathOf("exported.hydb");
    CDatabase::exportDatabaseToFile(CFileX(CURLX(CString(exported), false, CURLX::kPathStylePOSIX)));
    // The export may still be writing when the call returns. Without this wait the file could be
    // missing or incomplete when it is checked and later imported.
    CDatabase::waitUntilIdle();
    ASSERT_TRUE(std::filesystem::exists(exported));
    // Chooses the exported file in the file panel. Other dialogs that are not alerts are left
    // alone, and the alert with the import question is answered from mAlertAnswers.
    mOnDialog = [&](QDialog* dialog) {
        if (auto* panel = qobject_cast<QFileDialog*>(dialog)) {
            panel->selectFile(QString::fromStdString(exported));
            static_cast<QDialog*>(panel)->accept();
        }
    };

    struct SCase
    {
        bool mStartEmpty;
        const char* mClick;
        size_t mAlerts;
        UInt32 mLibrariesAfter;
    };
    // The exported file holds one library, "Drums". Starting empty gives 1 library and no
    // question. Starting with "Keys", Cancel leaves 1, Add gives 2 with both, and Replace gives 1
    // again. The case that starts empty queues an empty title, which is not used because no alert
    // comes up.
    for (const SCase& test : {SCase{true, "", 0, 1}, SCase{false, "Cancel", 1, 1}, SCase{false, "Add", 1, 2},
                              SCase{false, "Replace", 1, 1}}) {
        SCOPED_TRACE(test.mClick);
        // Each case starts from an empty database, so that the libraries left by the case before
        // do not change the counts or cause the question.
        CDatabase::resetForTesting();
        if (!test.mStartEmpty)
            addLibrary("Keys", 1);
        mAlerts.clear();
        mAlertAnswers = {QString::fromUtf8(test.mClick)};
        CDatabase::importDatabase();
        CDatabase::waitUntilIdle();
        // The import goes on after importDatabase returns, and its end may need the event loop.
        // The counts and the hidden panel are checked once the database reports that it is no
        // longer busy.
        uitest::pumpUntil([&] { return !CDatabase::isBusy(); });
        EXPECT_EQ(mAlerts.size(), test.mAlerts);
        EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), test.mLibrariesAfter);
        EXPECT_FALSE(
            DatabaseUIController::sharedDatabaseUIController()->readingDatabaseProgressPanel()->isVisible());
    }
}

// The reading panel runs modally from the start event; the progress posted meanwhile reaches it inside
// that run and the end event closes it, so the start event's send returns.
TEST_F(DatabaseInterfaceTest, ReadingAndWritingPanelsRunUntilTheirEndEvent)
{
    DatabaseUIController* controller = DatabaseUIController::sharedDatabaseUIController();
    struct SCase
    {
        OSType mStart, mProgress, mEnd;
        DatabaseProgressPanel* mPanel;
    };
    // The reading and the writing panel follow the same pattern with their own three event kinds:
    // start, progress and end.
    for (const SCase& test : {SCase{'DBR1', 'DBR2', 'DBR3', controller->readingDatabaseProgressPanel()},
                              SCase{'DBW4', 'DBW5', 'DBW6', controller->writingDatabaseProgressPanel()}}) {
        CEvent progress(kEventClassCustom, test.mProgress);
        progress.setStringParameter('StSt', CString("Item 5 of 8"));
        Float32 fraction = 0.625f;
        progress.setParameter('Prg%', kEventParameterTypeFloat32, sizeof(fraction), &fraction);
        // Posted before the start event, so it waits in the queue until an event loop runs. The
        // next loop is the modal run of the panel, which is where the progress has to arrive.
        CEventRegistry::postEvent(progress);
        std::string shownText;
        double shownFraction = -1;
        bool modal = false;
        // The timer fires in the modal loop that the start event opens below. It has to be set up
        // beforehand, because sendEvent does not return until the panel has been closed.
        QTimer::singleShot(0, [&] {
            // After the posted progress, still inside the modal run.
            QCoreApplication::sendPostedEvents();
            // The posted fraction is 0.625, so a value above 0.5 shows that the event has reached
            // the bar.
            uitest::pumpUntil([&] { return test.mPanel->progressFraction() > 0.5; });
            shownText = test.mPanel->infoTextField()->text().toStdString();
            shownFraction = test.mPanel->progressFraction();
            // Recorded in a local and checked after the run, since the panel is hidden by then.
            modal = test.mPanel->isVisible() && QApplication::activeModalWidget() == test.mPanel;
            uitest::saveGrab(test.mPanel, test.mPanel->objectName().toStdString());
            // Posted and not sent, so that this callback can finish before the end event closes
            // the panel it is running in.
            CEventRegistry::postEvent(CEvent(kEventClassCustom, test.mEnd));
        });
        // Blocks for the whole modal run. Its return is already part of the test: the end event
        // must have closed the panel.
        CEventRegistry::sendEvent(CEvent(kEventClassCustom, test.mStart));
        EXPECT_EQ(shownText, "Item 5 of 8");
        // Compared with a tolerance because the value is read back from the panel, whose bar
        // counts in whole steps.
        EXPECT_NEAR(shownFraction, 0.625, 0.001);
        EXPECT_TRUE(modal);
        EXPECT_FALSE(test.mPanel->isVisible());
    }
}

TEST_F(DatabaseInterfaceTest, AnalysisPanelComesForwardWithoutHoldingTheApplication)
{
    DatabaseProgressPanel* panel =
        DatabaseUIController::sharedDatabaseUIController()->analysisDatabaseProgressPanel();
    // Two different kinds of event end the analysis. The loop runs through both, so the panel must
    // also come up again after having been closed.
    for (OSType end : {OSType('DBA2'), OSType('DBA3')}) {
        CEvent progress(kEventClassCustom, 'DBA1');
        progress.setStringParameter('StSt', CString("Analysing Kick.wav"));
        Float32 fraction = 0.25f;
        progress.setParameter('Prg%', kEventParameterTypeFloat32, sizeof(fraction), &fraction);
        // Sent and not posted, so the panel must be visible with its text and fraction as soon as
        // this returns. There is no modal run, which the null modal widget confirms.
        CEventRegistry::sendEvent(progress);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(panel->infoTextField()->text().toStdString(), "Analysing Kick.wav");
        EXPECT_NEAR(panel->progressFraction(), 0.25, 0.001);
        uitest::saveGrab(panel, "analysis");
        CEventRegistry::sendEvent(CEvent(kEventClassCustom, end));
        EXPECT_FALSE(panel->isVisible());
    }
}

// A real save of a large database: the writing panel's bar moves while the thread writes.
TEST_F(DatabaseInterfaceTest, SavingManyAssetsMovesTheWritingBar)
{
    DatabaseProgressPanel* panel =
        DatabaseUIController::sharedDatabaseUIController()->writingDatabaseProgressPanel();
    // The bar advances as each top-level library is stored.
    for (int i = 0; i < 10; i++)
        addLibrary(("Part " + std::to_string(i)).c_str(), 10000);
    // Collects the different values of the bar. A set ignores repeats, so its size tells how many
    // separate positions were reached.
    std::set<int> seen;
    QObject::connect(panel->progressIndicator(), &QProgressBar::valueChanged, [&](int value) {
        // Changes made while the panel is hidden, such as a reset before the run, are not movement
        // a person would see and do not count.
        if (panel->isVisible())
            seen.insert(value);
    });
    std::string path = pathOf("large.hydb");
    CDatabase::startWrite(CFileX(CURLX(CString(path), false, CURLX::kPathStylePOSIX)), false);
    // The file, the hidden panel and the recorded values are checked after the write has ended, so
    // the wait has to come before all of them.
    CDatabase::waitUntilIdle();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(panel->isVisible());
    // Zero is where the bar starts, so it is no proof of movement.
    seen.erase(0);
    // Ten libraries of equal size allow about ten steps. Five are enough to pass, which leaves
    // room for updates that come so close together that the bar skips some.
    EXPECT_GE(seen.size(), 5u) << "the bar did not move";
}

// The library name window, through the database's hook: proposals, buttons and answers.
TEST_F(DatabaseInterfaceTest, LibraryNameWindowFollowsTheTypedName)
{
    addLibrary("Drums");
    addLibrary("Keys");
    // mProposed and mMerge go into the hook, and mAct plays the user. The last three fields
    // describe the window as it opens, before mAct; mAnswer and mNameAfter describe the result.
    struct SCase
    {
        const char* mName;
        std::string mProposed;
        bool mMerge;
        std::function<void(LibraryNameForImportWindowController*)> mAct;
        UInt32 mAnswer;
        std::string mNameAfter;
        std::string mSelected; // the list's selected library after the proposal
        std::string mDefault;  // the default button after the proposal
        bool mNewEnabled;
    };
    // Return in the name field works the default button, so the answer shows which button that
    // was.
    auto returnKey = [](LibraryNameForImportWindowController* window) {
        QTest::keyClick(window->libraryNameTextField(), Qt::Key_Return);
    };
    // Finds a library's row by its name, so the cases do not depend on the order of the list. A
    // name that is not listed gives an invalid index.
    auto rowOf = [](LibraryNameForImportWindowController* window, const char* name) {
        auto* list = window->hyMediaAssetLibrariesOutlineView();
        for (int row = 0; row < list->model()->rowCount(); row++) {
            QModelIndex index = list->model()->index(row, 0);
            if (list->libraryAtIndex(index)->getName().getUTF8String() == name)
                return index;
        }
        return QModelIndex();
    };
    // A proposed name that is taken selects its library and disables New; the default is then
    // Replace, or Merge where merging is allowed. A free name leaves nothing selected and New as
    // the default. Names are compared with their case: "drums" is free beside "Drums".
    const std::vector<SCase> cases = {
        {"taken name replaces", "Drums", false, returnKey, kLibraryNameForImportReplace, "Drums", "Drums",
         "replaceButton", false},
        {"taken name merges when allowed", "Drums", true, returnKey, kLibraryNameForImportMerge, "Drums",
         "Drums", "mergeButton", false},
        {"other case is free", "drums", false, returnKey, kLibraryNameForImportNew, "drums", "",
         "theNewButton", true},
        {"empty name: Return does nothing, Escape cancels", "", false,
         [returnKey](LibraryNameForImportWindowController* window) {
             // New is the default here but disabled, because the name is empty. Return must
             // therefore leave the window open, and Escape then closes it as a cancellation.
             returnKey(window);
             EXPECT_TRUE(window->isVisible());
             QTest::keyClick(window, Qt::Key_Escape);
         },
         kLibraryNameForImportCancel, "", "", "theNewButton", false},
        {"typing a taken name", "Loops", false,
         [](LibraryNameForImportWindowController* window) {
             // The window opened with the free name "Loops", so the row expects New as the
             // default. The change to Replace comes from the text typed now and is checked here,
             // inside the action.
             window->libraryNameTextField()->setText("Keys");
             EXPECT_FALSE(window->theNewButton()->isEnabled());
             EXPECT_TRUE(window->replaceButton()->isDefault());
             window->replaceButton()->click();
         },
         kLibraryNameForImportReplace, "Keys", "", "theNewButton", true},
        {"selecting copies the name, clearing empties it", "Loops", false,
         [rowOf](LibraryNameForImportWindowController* window) {
             auto* list = window->hyMediaAssetLibrariesOutlineView();
             // The selection is made through the selection model, as a click would make it, and
             // the window has to copy the name into the field in response.
             list->selectionModel()->select(rowOf(window, "Keys"),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
             EXPECT_EQ(window->libraryNameTextField()->text(), "Keys");
             list->clearSelection();
             EXPECT_EQ(window->libraryNameTextField()->text(), "");
             window->cancelButton()->click();
         },
         kLibraryNameForImportCancel, "", "", "theNewButton", true},
        {"double click replaces", "Loops", false,
         [rowOf](LibraryNameForImportWindowController* window) {
             auto* list = window->hyMediaAssetLibrariesOutlineView();
             // Item views get their mouse events at the viewport, and visualRect gives the row's
             // place in the viewport's coordinates. The double click has to choose the library and
             // close the window in one go.
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                                list->visualRect(rowOf(window, "Keys")).center());
         },
         kLibraryNameForImportReplace, "Keys", "", "theNewButton", true},
        {"double click merges when allowed", "Loops", true,
         [rowOf](LibraryNameForImportWindowController* window) {
             auto* list = window->hyMediaAssetLibrariesOutlineView();
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                                list->visualRect(rowOf(window, "Drums")).center());
         },
         kLibraryNameForImportMerge, "Drums", "", "theNewButton", true},
        {"Cancel keeps the typed name", "Loops", false,
         [](LibraryNameForImportWindowController* window) {
             // A cancelled window still hands back the text it held: "Loops 2" and not the
             // proposed "Loops".
             window->libraryNameTextField()->setText("Loops 2");
             window->cancelButton()->click();
         },
         kLibraryNameForImportCancel, "Loops 2", "", "theNewButton", true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // The "?" matches none of the expected values, so the comparisons after the call fail if
        // the window never came up.
        std::string selected = "?", defaultButton = "?";
        bool newEnabled = false, mergeShown = false;
        // Records the state of the window as it opens and then lets the case act on it. The order
        // matters, since the action changes the field and closes the window.
        mOnDialog = [&](QDialog* dialog) {
            auto* window = dynamic_cast<LibraryNameForImportWindowController*>(dialog);
            ASSERT_NE(window, nullptr);
            auto* list = window->hyMediaAssetLibrariesOutlineView();
            QModelIndexList rows = list->selectionModel()->selectedRows();
            // An empty string stands for no selection, as it does in the table's mSelected.
            selected = rows.isEmpty() ? "" : list->libraryAtIndex(rows.first())->getName().getUTF8String();
            for (QPushButton* button : window->findChildren<QPushButton*>())
                if (button->isDefault())
                    defaultButton = button->objectName().toStdString();
            newEnabled = window->theNewButton()->isEnabled();
            mergeShown = window->mergeButton()->isVisible();
            EXPECT_EQ(QApplication::activeModalWidget(), window);
            // The name field must have the focus at once, so that a person can type or press
            // Return without clicking first.
            EXPECT_EQ(window->focusWidget(), window->libraryNameTextField());
            uitest::saveGrab(window, test.mName);
            test.mAct(window);
        };
        // The name goes both ways: it carries the proposal in and the final text out.
        CString name(test.mProposed);
        EXPECT_EQ(CDatabaseUI::askLibraryNameForImport(name, test.mMerge), test.mAnswer);
        EXPECT_EQ(name.getUTF8String(), test.mNameAfter);
        EXPECT_EQ(selected, test.mSelected);
        EXPECT_EQ(defaultButton, test.mDefault);
        EXPECT_EQ(newEnabled, test.mNewEnabled);
        // The Merge button has to be visible exactly when the caller allows merging.
        EXPECT_EQ(mergeShown, test.mMerge);
    }
}

// Cancelling the name of a folder's library cancels the database's whole import.
TEST_F(DatabaseInterfaceTest, CancellingTheLibraryNameCancelsTheImport)
{
    // A folder with an audio file in it, so that there is something to import. The folder's name
    // becomes the name proposed for the library.
    makeAudioFiles("Loops", {"a.wav"});
    mOnDialog = [](QDialog* dialog) {
        if (auto* window = dynamic_cast<LibraryNameForImportWindowController*>(dialog)) {
            EXPECT_EQ(window->libraryNameTextField()->text(), "Loops");
            // The folder is named: the user may not have chosen it.
            EXPECT_TRUE(window->messageTextField()->text().startsWith("The folder “Loops” becomes"))
                << window->messageTextField()->text().toStdString();
            uitest::saveGrab(window, "folder-named");
            window->cancelButton()->click();
        }
    };
    TArray<CFolderX> folders;
    folders.add(folderAt("Loops"));
    // The answer to the name window must travel up through the import: the call returns false, no
    // library is left behind and no import instance remains running.
    EXPECT_FALSE(CDatabase::addFoldersAndFiles(folders, TArray<CFileX>()));
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getRunningInstance(), nullptr);
}

// The new-set window: Create needs a name, the parent comes from the list of plain sets, and Cancel
// makes nothing although name and parent are written back.
TEST_F(DatabaseInterfaceTest, NewSetWindowCreatesOnlyWithAName)
{
    CMediaAssetLibrary* drums = addLibrary("Drums", 2);
    CMediaAssetSet* favourites = addSet("Favourites", false);
    // A smart set cannot serve as a parent here. It is added so that the list can be seen to leave
    // it out.
    addSet("Loud", true);
    CMediaAssetArray assets = drums->getMediaAssets();

    struct SCase
    {
        const char* mName;
        bool mCreate;
    };
    for (const SCase& test : {SCase{"Best kicks", true}, SCase{"Dropped", false}}) {
        SCOPED_TRACE(test.mName);
        std::vector<std::string> listed;
        // Both start as the opposite of what is expected, so they fail the checks if the callback
        // does not run or does not set them.
        bool createEnabledEmpty = true, createEnabledNamed = false;
        mOnDialog = [&](QDialog* dialog) {
            auto* window = dynamic_cast<DatabaseNewMediaAssetSetWindow*>(dialog);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(QApplication::activeModalWidget(), window);
            HYMediaAssetSetsOutlineView* list = window->mediaAssetSetsOutlineView();
            for (int row = 0; row < list->model()->rowCount(); row++)
                listed.push_back(list->setAtIndex(list->model()->index(row, 0))->getName().getUTF8String());
            createEnabledEmpty = window->createButton()->isEnabled();
            // Typed key by key, so the button has to follow the changes of the text: disabled
            // before, enabled after.
            QTest::keyClicks(window->nameTextField(), test.mName);
            createEnabledNamed = window->createButton()->isEnabled();
            // Chosen in both cases, so the cancelled one shows that a complete entry alone makes
            // no set.
            list->setSelectedMediaAssetSet(favourites);
            uitest::saveGrab(window, test.mName);
            if (test.mCreate)
                QTest::keyClick(window->nameTextField(), Qt::Key_Return);
            else
                QTest::keyClick(window, Qt::Key_Escape);
        };
        CMediaAssetSet* made = CDatabase::newMediaAssetSetFromUser(assets);
        // "Favourites" is the only entry even in the second round, where it already has "Best
        // kicks" as a child: the loop reads the rows of the top level.
        EXPECT_EQ(listed, (std::vector<std::string>{"Favourites"}));
        EXPECT_FALSE(createEnabledEmpty);
        EXPECT_TRUE(createEnabledNamed);
        if (test.mCreate) {
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->getName().getUTF8String(), test.mName);
            EXPECT_EQ(made->getParent(), favourites);
        } else {
            EXPECT_EQ(made, nullptr);
        }
    }
    // The two are "Favourites" and "Loud". The created set hangs below "Favourites" and does not
    // add to this count; it is the one child counted next, and the cancelled round added none.
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 2u);
    EXPECT_EQ(favourites->getNumChildren(), 1u);

    // The hook itself writes back what was in the window, whatever the answer.
    mOnDialog = [&](QDialog* dialog) {
        // The cast needs no check, since the hook called below opens this kind of window.
        auto* window = static_cast<DatabaseNewMediaAssetSetWindow*>(dialog);
        window->nameTextField()->setText("Kept");
        window->mediaAssetSetsOutlineView()->setSelectedMediaAssetSet(favourites);
        window->cancelButton()->click();
    };
    CString name;
    CMediaAssetSet* parent = nullptr;
    // The false result tells the caller to create nothing, while name and parent are filled in all
    // the same. A caller must go by the result and not by whether the name is empty.
    EXPECT_FALSE(CDatabaseUI::getNewMediaAssetSetName(name, parent));
    EXPECT_EQ(name.getUTF8String(), "Kept");
    EXPECT_EQ(parent, favourites);
    EXPECT_EQ(favourites->getNumChildren(), 1u);
}

// The finished metadata import's changes reach the lists and the smart sets, and the import goes once
// its report has returned.
class CRecordingImport : public DatabaseMetadataImport
{
public:
    // sLive counts the objects that exist at the moment: up here, down in the destructor. The
    // tests read it to see when an import is released without touching the object itself.
    explicit CRecordingImport(DatabaseMetadataImportDelegate* delegate) : mDelegate(delegate) { sLive++; }
    ~CRecordingImport() override { sLive--; }
    // Has the form that the controller's factory setting expects. It also keeps the pointer in
    // sLast so that the test can make this import finish; the controller is the one to release it.
    static DatabaseMetadataImport* sMake(DatabaseMetadataImportDelegate* delegate)
    {
        sLast = new CRecordingImport(delegate);
        return sLast;
    }
    void finish(const CMediaAssetArray& assets)
    {
        // The delegate gives up the import in answer to this report, but must not delete it while
        // this method is still on the stack. The check afterwards reads static members, so it
        // would give a valid false even if the object were already gone.
        mDelegate->metadataImporterControllerFinished(this, assets);
        // Still here while reporting: the release waits for the loop.
        sStillAliveAfterReport = (sLive > 0);
    }
    DatabaseMetadataImportDelegate* mDelegate;
    static inline int sLive = 0;
    // Not cleared by the destructor, so it may be followed only while the import is known to be
    // alive. The null at the start lets the test see that the factory was called at all.
    static inline CRecordingImport* sLast = nullptr;
    static inline bool sStillAliveAfterReport = false;
};

TEST_F(DatabaseInterfaceTest, FinishedMetadataImportAnnouncesItsChangesAndIsReleasedLater)
{
    // Set before the first start, so that startMetadataImporter makes recording imports. It is put
    // back to null at the end, because the setting is static and would reach later tests.
    DatabaseUIController::setMetadataImportFactory(CRecordingImport::sMake);
    CMediaAssetLibrary* drums = addLibrary("Drums", 2);
    CMediaAssetArray assets = drums->getMediaAssets();
    std::vector<size_t> announced;
    struct CAssetLog : CEventHandler
    {
        std::vector<size_t>* mCounts;
        UInt64 handleEvent(const CEvent& event) override
        {
            auto* changed =
                static_cast<CMediaAssetArray*>(event.getObjectParameter(kMediaAssetArrayEventParameter));
            // Notes the number of assets in each announcement, or 0 when the event has no array.
            // The vector's length thus gives the number of announcements and its entries their
            // sizes.
            mCounts->push_back(changed != nullptr ? changed->getCount() : 0);
            return 0;
        }
    } log;
    log.mCounts = &announced;
    UInt64 code = makeEventClassAndKind(kEventClassCustom, kMediaAssetsUpdatedEventKind);
    // The handler is a local object, so it has to be removed again before the test returns;
    // otherwise the registry would hold a pointer to a dead object.
    CEventRegistry::addHandler(code, &log);

    CDatabaseUI::startMetadataImporter();
    ASSERT_NE(CRecordingImport::sLast, nullptr);
    EXPECT_EQ(CRecordingImport::sLive, 1);
    CRecordingImport::sLast->finish(assets);
    EXPECT_TRUE(CRecordingImport::sStillAliveAfterReport);
    // The release happens once the event loop runs, so the count is waited for and not read at
    // once.
    EXPECT_TRUE(uitest::pumpUntil([] { return CRecordingImport::sLive == 0; }));
    // Exactly one announcement with both assets; a second one would make the vector longer.
    EXPECT_EQ(announced, std::vector<size_t>{2});
    EXPECT_EQ(DatabaseUIController::sharedDatabaseUIController()->metadataImporterController(), nullptr);

    // A new import replaces one still running.
    CDatabaseUI::startMetadataImporter();
    // The second start comes while the first import is still running. The old one is released
    // through the loop, so two may exist for a moment before the count settles at 1.
    CDatabaseUI::startMetadataImporter();
    EXPECT_TRUE(uitest::pumpUntil([] { return CRecordingImport::sLive == 1; }));
    CEventRegistry::removeHandler(code, &log);
    // Releasing the shared controller must take the running import with it. The count is read
    // straight after, without pumping, so here the release may not be put off.
    DatabaseUIController::releaseSharedForTesting();
    EXPECT_EQ(CRecordingImport::sLive, 0);
    DatabaseUIController::setMetadataImportFactory(nullptr);
}

// The table points the imports and the smart-set editor at their windows.
TEST_F(DatabaseInterfaceTest, InstalledTableReachesTheInterface)
{
    // SetUp has already called installHooks, so this reads the table as the application would find
    // it. Comparing the function addresses checks the wiring without opening a window or starting
    // an import.
    const SDatabaseInterfaceHooks& hooks = CDatabaseUI::getInterfaceHooks();
    EXPECT_EQ(hooks.mStartITunesLibraryImport, &ITunesLibraryImporterUI::beginImport);
    EXPECT_EQ(hooks.mCancelFoldersFilesImport, &ImportUpdateFoldersFilesToDatabaseUI::cancelAndReset);
    EXPECT_EQ(hooks.mAddFoldersFilesImportLibrary,
              &ImportUpdateFoldersFilesToDatabaseUI::addMediaAssetLibrary);
    EXPECT_EQ(hooks.mStartFoldersFilesImport, &ImportUpdateFoldersFilesToDatabaseUI::start);
    EXPECT_EQ(hooks.mEditSmartMediaAssetSet,
              &SmartSetSettingsWindowController::runModalWithMediaAssetSetAndReturnIfModified);
    EXPECT_EQ(hooks.mConfirmReplaceUnreadableDatabase, &DatabaseInterface::confirmReplaceUnreadableDatabase);
    // These go through the table as well: without an installed hook for the width the answer could
    // not come from the interface. Two different items must both give 200.
    EXPECT_EQ(CDatabaseUI::getDatabaseMetadataItemDefaultWidth('DBu5'), 200);
    EXPECT_EQ(CDatabaseUI::getDatabaseMetadataItemDefaultWidth('DBuB'), 200);
}

} // namespace
