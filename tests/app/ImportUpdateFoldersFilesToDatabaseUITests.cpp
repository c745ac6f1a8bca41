// The import of folders and files into the database through its interface: real sox files imported from
// the database's own request, the status window (application-modal while the importer runs on), the
// library events, the question about assets whose files have gone, stopping, pausing, a new import that
// replaces a running one, and the database file read back by plistlib. The tests run under the address
// sanitizer: an instance deleted while its importer is still inside its call would be caught.
#include "ImportUITestSupport.h"

#include "app/ImportUpdateFoldersFilesToDatabaseUI.h"
#include "app/ImportedAssetFields.h"
#include "library/CDatabaseUI.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

using namespace importuitest;
using FoldersImportUI = ImportUpdateFoldersFilesToDatabaseUI;

class ImportFoldersFilesUI : public ImportUITest
{
protected:
    void SetUp() override
    {
        ImportUITest::SetUp();
        SDatabaseInterfaceHooks hooks;
        hooks.mAskLibraryNameForImport = [](CString&, bool) -> UInt32 { return kLibraryNameForImportNew; };
        hooks.mCancelFoldersFilesImport = FoldersImportUI::cancelAndReset;
        hooks.mAddFoldersFilesImportLibrary = FoldersImportUI::addMediaAssetLibrary;
        hooks.mStartFoldersFilesImport = FoldersImportUI::start;
        CDatabaseUI::setInterfaceHooks(hooks);
        // Every dialog the presenter shows: the status window is recorded (and pictured once), alerts are
        // answered as the test says.
        CPresenter::setScriptedAnswerer([this](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                mAlerts.push_back(sAlertText(box));
                uitest::saveGrab(box, "alert");
                if (mAnswerWithReturn)
                    QTest::keyClick(box, Qt::Key_Return);
                else
                    box->findChild<QPushButton*>(QString("alertButton%1").arg(mAlertAnswer))->click();
                return;
            }
            if (dialog->objectName() == "ImportUpdateFoldersFilesStatusWindow") {
                mStatusShows++;
                mStatusWasAppModal = mStatusWasAppModal || (dialog->windowModality() == Qt::ApplicationModal);
                if (mStatusShows == 1)
                    uitest::saveGrab(dialog, "status");
                if (mOnStatusShown)
                    mOnStatusShown(dialog);
            }
        });
    }
    void TearDown() override
    {
        FoldersImportUI::cancelAndReset();
        uitest::pumpFor(0.05);
        CDatabaseUI::setInterfaceHooks(SDatabaseInterfaceHooks());
        ImportUITest::TearDown();
    }

    // Asks the database to import the folder, as the application does, and lets the import run to its end.
    void importFolder(const std::string& name)
    {
        TArray<CFolderX> folders;
        folders.add(folderAt(name));
        ASSERT_TRUE(CDatabase::addFoldersAndFiles(folders, TArray<CFileX>()));
        waitForTheEnd();
    }
    void waitForTheEnd()
    {
        ASSERT_TRUE(uitest::pumpUntil([] { return FoldersImportUI::getRunningInstance() == nullptr; }));
        // The released instance goes on a later turn of the loop.
        uitest::pumpFor(0.05);
    }
    // A top-level library of the database at the folder of that name.
    CMediaAssetLibrary* newLibraryAt(const std::string& name) const
    {
        CMediaAssetLibrary* made = CDatabase::newMediaAssetLibrary(CDictionaryX(), 2);
        made->setName(CString(name));
        made->setLocation(folderAt(name));
        return made;
    }
    static CMediaAssetLibrary* library(const char* name)
    {
        return CDatabase::findMediaAssetLibraryByName(CString(name));
    }
    // A running import, one file per step of its importer, so that a test catches it midway.
    static FoldersImportUI* startSlowImport(CMediaAssetLibrary* into, UInt32 mode)
    {
        FoldersImportUI::addMediaAssetLibrary(into, mode, TIArray<CFileX>());
        FoldersImportUI::start();
        FoldersImportUI* running = FoldersImportUI::getRunningInstance();
        if (running != nullptr)
            running->getImporter().setStepSeconds(0.0);
        return running;
    }
    static int processedCount(FoldersImportUI* ui)
    {
        return ui->importUpdateFoldersFilesStatusWindow()
            ->fields()
            .mTotalAssetsProcessedTextField->text()
            .toInt();
    }

    std::vector<std::string> mAlerts;
    bool mAnswerWithReturn = true;
    int mAlertAnswer = 0;
    int mStatusShows = 0;
    bool mStatusWasAppModal = false;
    std::function<void(QDialog*)> mOnStatusShown;
};

TEST_F(ImportFoldersFilesUI, AFolderOfFiftyFilesIsImportedAnnouncedAndSaved)
{
    makeAudioFiles("Fifty", numberedNames(50));
    CLibraryEventLog events;
    std::string countWhenAdded;
    const void* runningWhenAdded = nullptr;
    events.mOnEvent = [&](const SLibraryEvent& event) {
        if ((event.mKind == kMediaAssetLibraryUpdatedEventKind) && (event.mSender != nullptr)) {
            runningWhenAdded = FoldersImportUI::getRunningInstance();
            countWhenAdded = FoldersImportUI::getRunningInstance()
                                 ->importUpdateFoldersFilesStatusWindow()
                                 ->fields()
                                 .mTotalAssetsProcessedTextField->text()
                                 .toStdString();
        }
    };

    importFolder("Fifty");

    CMediaAssetLibrary* fifty = library("Fifty");
    ASSERT_NE(fifty, nullptr);
    EXPECT_EQ(fifty->getNumMediaAssets(), 50u);
    EXPECT_EQ(countWhenAdded, "50");
    // The window was application-modal while the importer ran; it is gone now and no question was asked.
    EXPECT_GE(mStatusShows, 1);
    EXPECT_TRUE(mStatusWasAppModal);
    EXPECT_TRUE(mAlerts.empty());
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString();
    // The database announced the new library, and the interface object (the sender) its import: the
    // database queues a folder to be reported as an update. Updates without a sender are the database's
    // own when the system's mounts change, which other programs (or tests run beside this one mounting
    // small disks) do at any time: they say nothing of the import.
    ASSERT_NE(runningWhenAdded, nullptr);
    EXPECT_EQ(events.mEvents.front().mKind, kMediaAssetLibraryAddedEventKind);
    int announced = 0;
    for (const SLibraryEvent& event : events.mEvents)
        announced += ((event.mKind == kMediaAssetLibraryUpdatedEventKind) && (event.mLibrary == "Fifty") &&
                      (event.mSender != nullptr))
                         ? 1
                         : 0;
    EXPECT_EQ(announced, 1);
    // Saved, and the background analysis restarted over the assets.
    EXPECT_EQ(savedLibraries(), "Fifty 50\n");
    EXPECT_EQ(sAnalyzer().mAssetsAdded, 50u);
    EXPECT_GE(sAnalyzer().mWakes, 1);
}

TEST_F(ImportFoldersFilesUI, ThePreferencesGiveTheOptionsAndHideTheirRows)
{
    struct SCase
    {
        SInt32 mDecodeFilenames;
        SInt32 mFileComments;
    };
    for (const SCase& c : {SCase{1, 1}, SCase{0, 1}, SCase{1, 0}, SCase{0, 0}}) {
        SCOPED_TRACE(std::to_string(c.mDecodeFilenames) + std::to_string(c.mFileComments));
        CDatabase::resetForTesting();
        std::error_code error;
        std::filesystem::remove_all(pathOf("Takes"), error);
        makeAudioFiles("Takes", {"Drums_5_2.wav"});
        CPreferences::set(kImporterDecodeFilenameFlagPref, c.mDecodeFilenames);
        CPreferences::set(kImporterImportFinderCommentFlagPref, c.mFileComments);
        bool discRowShown = false;
        bool commentRowShown = false;
        int seen = 0;
        // Looked at while the import runs: when it announces the library it has imported.
        CLibraryEventLog events;
        events.mOnEvent = [&](const SLibraryEvent& event) {
            if ((event.mSender == nullptr) || (FoldersImportUI::getRunningInstance() == nullptr))
                return;
            seen++;
            QDialog* dialog = FoldersImportUI::getRunningInstance()->importUpdateFoldersFilesStatusWindow();
            discRowShown = !dialog->findChild<QLabel*>("mDatabaseDiscTrackIndexTextField")->isHidden() &&
                           !dialog->findChild<QLabel*>("mDatabaseDiscTrackIndexTitleTextField")->isHidden();
            commentRowShown =
                !dialog->findChild<QLabel*>("mDatabaseSpotlightCommentsTextField")->isHidden() &&
                !dialog->findChild<QLabel*>("mDatabaseSpotlightCommentsTitleTextField")->isHidden();
        };
        importFolder("Takes");
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(discRowShown, c.mDecodeFilenames == 1);
        EXPECT_EQ(commentRowShown, c.mFileComments == 1);
        // Bit 0 of the options: disc, track and index decoded from the name.
        ASSERT_NE(library("Takes"), nullptr);
        ASSERT_EQ(library("Takes")->getNumMediaAssets(), 1u);
        CMediaAsset* asset = library("Takes")->getMediaAssetAtIndex(0);
        EXPECT_EQ(!asset->getString(kMediaAssetCDTrackIndexItemID).isEmpty(), c.mDecodeFilenames == 1);
    }
}

TEST_F(ImportFoldersFilesUI, TheStatusWindowShowsTheAssetOrTheTextAndTheCount)
{
    makeAudioFiles("Fields", {"Kick_3_1.wav"});
    importFolder("Fields");
    CMediaAsset* asset = library("Fields")->getMediaAssetAtIndex(0);

    ImportUpdateFoldersFilesStatusWindow window(nullptr);
    ImportedAssetFields& fields = window.fields();
    fields.updateFromAsset(asset, "ignored", 7);
    EXPECT_EQ(fields.mFileFilenameTextField->text(), "Kick_3_1.wav");
    EXPECT_FALSE(fields.mFileFileTypeTextField->text().isEmpty());
    EXPECT_FALSE(fields.mFileDurationTextField->text().isEmpty());
    EXPECT_FALSE(fields.mAudioCodecTypeTextField->text().isEmpty());
    EXPECT_EQ(fields.mAudioBitDepthTextField->text(), "16");
    EXPECT_TRUE(fields.mAudioSampleRateTextField->text().contains("8"));
    EXPECT_FALSE(fields.mAudioChannelsTextField->text().isEmpty());
    // No video track: its fields stay empty.
    EXPECT_TRUE(fields.mVideoCodecTypeTextField->text().isEmpty());
    EXPECT_TRUE(fields.mVideoFrameSizeTextField->text().isEmpty());
    EXPECT_TRUE(fields.mVideoFramerateTextField->text().isEmpty());
    EXPECT_EQ(fields.mDatabaseLibraryTextField->text(), "Fields");
    EXPECT_EQ(fields.mDatabaseDiscTrackIndexTextField->text().toStdString(),
              asset->getString(kMediaAssetCDTrackIndexItemID).getUTF8String());
    EXPECT_FALSE(fields.mDatabaseDiscTrackIndexTextField->text().isEmpty());
    EXPECT_EQ(fields.mTotalAssetsProcessedTextField->text(), "7");
    window.resize(560, window.sizeHint().height());
    uitest::saveGrab(&window, "asset");

    // Without an asset: the text as the file name, every other field but the count emptied.
    fields.updateFromAsset(nullptr, "Reading contents...", 12);
    EXPECT_EQ(fields.mFileFilenameTextField->text(), "Reading contents...");
    for (QLabel* field :
         {fields.mFileFileTypeTextField, fields.mFileDurationTextField, fields.mAudioCodecTypeTextField,
          fields.mAudioBitDepthTextField, fields.mAudioSampleRateTextField, fields.mAudioChannelsTextField,
          fields.mDatabaseLibraryTextField, fields.mDatabaseDiscTrackIndexTextField,
          fields.mDatabaseSpotlightCommentsTextField})
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    EXPECT_EQ(fields.mTotalAssetsProcessedTextField->text(), "12");
}

TEST_F(ImportFoldersFilesUI, AssetsWhoseFilesWentAreOfferedForRemoval)
{
    struct SCase
    {
        int mLost;
        bool mRemove; // the second button; else Return, the first
        const char* mMessage;
    };
    const SCase cases[] = {
        {1, false, "The file of one asset could not be found."},
        {2, true, "The files of 2 assets could not be found."},
        {3, false, "The files of 3 assets could not be found."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mLost);
        CDatabase::resetForTesting();
        std::error_code error;
        std::filesystem::remove_all(pathOf("Shrinking"), error);
        std::vector<std::string> names = numberedNames(6);
        makeAudioFiles("Shrinking", names);
        importFolder("Shrinking");
        CMediaAssetLibrary* shrinking = library("Shrinking");
        ASSERT_NE(shrinking, nullptr);
        ASSERT_EQ(shrinking->getNumMediaAssets(), 6u);
        ASSERT_TRUE(mAlerts.empty());
        for (int i = 0; i < c.mLost; i++)
            std::filesystem::remove(pathOf("Shrinking/" + names[size_t(i)]));

        mAnswerWithReturn = !c.mRemove;
        mAlertAnswer = 1;
        CLibraryEventLog events;
        TPtrArray<CMediaAssetLibrary*> libraries;
        libraries.add(shrinking);
        CDatabase::updateMediaAssetLibraries(libraries);
        waitForTheEnd();

        ASSERT_EQ(mAlerts.size(), 1u);
        EXPECT_EQ(mAlerts[0].substr(0, mAlerts[0].find('|')), c.mMessage);
        EXPECT_EQ(mAlerts[0].find("<ASSETSCOUNT>"), std::string::npos);
        EXPECT_EQ(events.countOf(kMediaAssetLibraryUpdatedEventKind, "Shrinking") >= 1, true);
        UInt32 left = c.mRemove ? UInt32(6 - c.mLost) : 6u;
        EXPECT_EQ(library("Shrinking")->getNumMediaAssets(), left);
        EXPECT_EQ(savedLibraries(), "Shrinking " + std::to_string(left) + "\n");
        mAlerts.clear();
    }
}

TEST_F(ImportFoldersFilesUI, FilesGoneBelowASubfolderAreOfferedFromTheTopLibraryAsFromTheSubfolders)
{
    // Files deleted or moved out of a subfolder of an imported folder: updating the top library asks the
    // same as updating the subfolder's own library; a subfolder moved away whole is not walked, yet its
    // assets' files are gone as well.
    struct SCase
    {
        const char* mName;
        bool mUpdateTop;
        bool mMoveSubfolder;
        const char* mMessage;
    };
    const SCase cases[] = {
        {"the top library", true, false, "The files of 3 assets could not be found."},
        {"the subfolder's library", false, false, "The files of 3 assets could not be found."},
        {"the top library, the subfolder moved away", true, true,
         "The files of 5 assets could not be found."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CDatabase::resetForTesting();
        std::error_code error;
        std::filesystem::remove_all(pathOf("Tree"), error);
        std::filesystem::remove_all(pathOf("Moved"), error);
        std::vector<std::string> names = numberedNames(5);
        makeAudioFiles("Tree", {"top.wav"});
        makeAudioFiles("Tree/Sub", names);
        importFolder("Tree");
        CMediaAssetLibrary* top = library("Tree");
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->getNumChildren(), 1u);
        ASSERT_EQ(top->getTotalNumMediaAssets(), 6u);
        ASSERT_TRUE(mAlerts.empty());
        std::filesystem::create_directories(pathOf("Moved"));
        if (c.mMoveSubfolder)
            std::filesystem::rename(pathOf("Tree/Sub"), pathOf("Moved/Sub"));
        else {
            std::filesystem::remove(pathOf("Tree/Sub/" + names[0]));
            std::filesystem::remove(pathOf("Tree/Sub/" + names[1]));
            std::filesystem::rename(pathOf("Tree/Sub/" + names[2]), pathOf("Moved/" + names[2]));
        }

        mAnswerWithReturn = true;
        TPtrArray<CMediaAssetLibrary*> libraries;
        libraries.add(c.mUpdateTop ? top : top->getChildAtIndex(0));
        CDatabase::updateMediaAssetLibraries(libraries);
        waitForTheEnd();

        ASSERT_EQ(mAlerts.size(), 1u);
        EXPECT_EQ(mAlerts[0].substr(0, mAlerts[0].find('|')), c.mMessage);
        // Kept, as Return answers: still listed, and known as missing.
        EXPECT_EQ(library("Tree")->getTotalNumMediaAssets(), 6u);
        mAlerts.clear();
    }
}

TEST_F(ImportFoldersFilesUI, AChildLibraryTheRescanRemovesIsAnnouncedBeforeItGoes)
{
    // A library of the database whose folder now holds nothing the importer takes: the rescan deletes it,
    // and whoever shows it must hear so before.
    makeAudioFiles("Top", {"a.wav"});
    std::filesystem::create_directories(pathOf("Top/Emptied"));
    CMediaAssetLibrary* top = newLibraryAt("Top");
    CDictionaryX dictionary;
    dictionary.setString(CMediaAssetLibrary::mNameKey, CString("Emptied"));
    dictionary.setString(CMediaAssetLibrary::mFolderNameKey, CString("Emptied"));
    CMediaAssetLibrary* emptied = top->newChildMediaAssetLibrary(dictionary, 2);
    ASSERT_NE(emptied, nullptr);
    emptied->setLocation(folderAt("Top/Emptied"));
    ASSERT_EQ(top->getNumChildren(), 1u);

    CLibraryEventLog events;
    bool stillThere = false;
    events.mOnEvent = [&](const SLibraryEvent& event) {
        if (event.mKind == kMediaAssetLibraryRemovedEventKind)
            stillThere = (top->getNumChildren() == 1);
    };
    FoldersImportUI::addMediaAssetLibrary(top, kFoldersFilesImportModeFolder, TIArray<CFileX>());
    FoldersImportUI::start();
    waitForTheEnd();
    EXPECT_EQ(events.countOf(kMediaAssetLibraryRemovedEventKind, "Emptied"), 1);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(top->getNumChildren(), 0u);
    EXPECT_EQ(top->getNumMediaAssets(), 1u);
}

TEST_F(ImportFoldersFilesUI, EscapeStopsKeepsWhatWasImportedAndAsksNothing)
{
    makeAudioFiles("Many", numberedNames(40));
    // A rescan of a library that lost a file: a finished import would ask about it, a stopped one does not.
    importFolder("Many");
    CMediaAssetLibrary* many = library("Many");
    ASSERT_EQ(many->getNumMediaAssets(), 40u);
    std::filesystem::remove(pathOf("Many/tone 101.wav"));
    makeAudioFiles("Many", {"new 1.wav", "new 2.wav", "new 3.wav", "new 4.wav", "new 5.wav", "new 6.wav"});
    many->getMediaAssetAtIndex(0)->updateAvailability();

    FoldersImportUI* running = startSlowImport(many, kFoldersFilesImportModeFolder);
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(uitest::pumpUntil([&] { return processedCount(running) >= 3; }));
    QPointer<QDialog> window = running->importUpdateFoldersFilesStatusWindow();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);

    EXPECT_EQ(FoldersImportUI::getRunningInstance(), nullptr);
    EXPECT_FALSE(window->isVisible());
    uitest::pumpFor(0.1);
    // The instance and its window are gone; no question was asked.
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(mAlerts.empty());
    UInt32 imported = many->getNumMediaAssets();
    EXPECT_GT(imported, 40u);
    EXPECT_LT(imported, 46u);
    EXPECT_EQ(savedLibraries(), "Many " + std::to_string(imported) + "\n");
}

TEST_F(ImportFoldersFilesUI, PauseHoldsTheImportAndResumeGoesOn)
{
    makeAudioFiles("Paused", numberedNames(12));
    CMediaAssetLibrary* paused = newLibraryAt("Paused");
    FoldersImportUI* running = startSlowImport(paused, kFoldersFilesImportModeFolder);
    ASSERT_TRUE(uitest::pumpUntil([&] { return processedCount(running) >= 2; }));
    ImportUpdateFoldersFilesStatusWindow* window = running->importUpdateFoldersFilesStatusWindow();

    window->mPauseButton->click();
    EXPECT_TRUE(window->mPauseButton->isHidden());
    EXPECT_FALSE(window->mResumeButton->isHidden());
    int held = processedCount(running);
    uitest::pumpFor(0.3);
    EXPECT_EQ(processedCount(running), held);
    uitest::saveGrab(window, "paused");

    window->mResumeButton->click();
    EXPECT_FALSE(window->mPauseButton->isHidden());
    EXPECT_TRUE(window->mResumeButton->isHidden());
    waitForTheEnd();
    EXPECT_EQ(paused->getNumMediaAssets(), 12u);
}

TEST_F(ImportFoldersFilesUI, ANewRequestReleasesTheRunningImportStoppedHiddenAndSaved)
{
    struct SCase
    {
        const char* mName;
        bool mStartAnother; // else the request is cancelled (cancelAndReset)
    };
    for (const SCase& c : {SCase{"start", true}, SCase{"cancel", false}}) {
        SCOPED_TRACE(c.mName);
        CDatabase::resetForTesting();
        std::error_code error;
        std::filesystem::remove_all(pathOf("First"), error);
        std::filesystem::remove_all(pathOf("Second"), error);
        makeAudioFiles("First", numberedNames(30));
        makeAudioFiles("Second", numberedNames(4));
        CMediaAssetLibrary* first = newLibraryAt("First");
        FoldersImportUI* running = startSlowImport(first, kFoldersFilesImportModeFolder);
        ASSERT_TRUE(uitest::pumpUntil([&] { return processedCount(running) >= 3; }));
        QPointer<QDialog> firstWindow = running->importUpdateFoldersFilesStatusWindow();

        if (c.mStartAnother) {
            CMediaAssetLibrary* second = newLibraryAt("Second");
            FoldersImportUI::addMediaAssetLibrary(second, kFoldersFilesImportModeFolder, TIArray<CFileX>());
            FoldersImportUI::start();
            EXPECT_NE(FoldersImportUI::getRunningInstance(), running);
            // The save of the first import is written before the second changes the libraries.
            EXPECT_FALSE(CDatabase::isBusy());
        } else {
            FoldersImportUI::cancelAndReset();
            EXPECT_EQ(FoldersImportUI::getRunningInstance(), nullptr);
        }
        // The first import is stopped with its window hidden: no second modal window stays up.
        EXPECT_TRUE(running->isReleased());
        EXPECT_FALSE(firstWindow->isVisible());
        UInt32 kept = first->getNumMediaAssets();
        EXPECT_GE(kept, 2u);
        EXPECT_LT(kept, 30u);
        waitForTheEnd();
        EXPECT_TRUE(firstWindow.isNull());
        // What the first import made was saved, with the second's when there was one.
        std::string saved = savedLibraries();
        EXPECT_NE(saved.find("First " + std::to_string(kept) + "\n"), std::string::npos) << saved;
        if (c.mStartAnother) {
            EXPECT_NE(saved.find("Second 4\n"), std::string::npos) << saved;
        }
        EXPECT_TRUE(mAlerts.empty());
    }
}

TEST_F(ImportFoldersFilesUI, FilesAreQueuedAsCopiesAndAnEmptyStartStillSaves)
{
    makeAudioFiles("Chosen", {"a.wav", "b.wav", "c.wav"});
    CMediaAssetLibrary* chosen = newLibraryAt("Chosen");
    {
        TIArray<CFileX> files;
        files.add(new CFileX(CURLX(CString(pathOf("Chosen/b.wav")), false, 0)));
        files.add(new CFileX(CURLX(CString(pathOf("Chosen/c.wav")), false, 0)));
        FoldersImportUI::addMediaAssetLibrary(chosen, kFoldersFilesImportModeFiles, files);
    }
    // The caller's list is gone: the queue holds its own copies.
    ASSERT_EQ(FoldersImportUI::getQueue().getCount(), 1u);
    EXPECT_EQ(FoldersImportUI::getQueue()[0].mFiles.getCount(), 2u);
    EXPECT_EQ(FoldersImportUI::getQueue()[0].mMode, UInt32(kFoldersFilesImportModeFiles));
    FoldersImportUI::start();
    EXPECT_EQ(FoldersImportUI::getQueue().getCount(), 0u);
    waitForTheEnd();
    EXPECT_EQ(chosen->getNumMediaAssets(), 2u);

    // Nothing queued: the import ends at once, without a window, and the database is still saved.
    CMediaAssetLibrary* later = CDatabase::newMediaAssetLibrary(CDictionaryX(), 2);
    later->setName(CString("Later"));
    int shows = mStatusShows;
    FoldersImportUI::start();
    EXPECT_EQ(FoldersImportUI::getRunningInstance(), nullptr);
    waitForTheEnd();
    EXPECT_EQ(mStatusShows, shows);
    EXPECT_EQ(savedLibraries(), "Chosen 2\nLater 0\n");
}

} // namespace
