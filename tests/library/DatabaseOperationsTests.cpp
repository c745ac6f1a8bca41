// The database's import of folders and files, rescans, reconnection and asset removal.
#include "DatabaseTestSupport.h"

namespace databasetest {

using SQueued = SInterfaceDouble::SQueued;

// Found by argument-dependent lookup, so beside the record.

bool operator==(const SQueued& a, const SQueued& b)
{
    // All four fields take part, so a record with the right folder but the wrong mode or another
    // file list makes two queues unequal.
    return (a.mLibraryName == b.mLibraryName) && (a.mLocation == b.mLocation) && (a.mMode == b.mMode) &&
           (a.mFiles == b.mFiles);
}

// GoogleTest picks this overload up when a comparison fails and prints the record with it. Only
// the number of files is written, so two records that differ just in their file names print alike.
void PrintTo(const SQueued& queued, std::ostream* stream)
{
    *stream << "{" << queued.mLibraryName << ", " << queued.mLocation << ", mode " << queued.mMode << ", "
            << queued.mFiles.size() << " files}";
}

} // namespace databasetest

namespace {

// The import, rescan, reconnect and asset removal of the database, driven through the interface double.
class DatabaseOperations : public Database
{
protected:
    // The flag passed to CURLX is true here and false in fileOf. Both take a path relative to the
    // test's scratch folder, without a leading slash.
    CFolderX folderOf(const std::string& relativePath) const
    {
        return CFolderX(CURLX(CString(scratch() + "/" + relativePath), true, 0));
    }
    CFileX fileOf(const std::string& relativePath) const
    {
        return CFileX(CURLX(CString(scratch() + "/" + relativePath), false, 0));
    }
    // The path goes through CFolderX and back to text instead of being joined by hand, so an
    // expected path has the same form as one the database reads from a folder object.
    std::string pathOf(const std::string& relativePath) const
    {
        return sText(folderOf(relativePath).getPath());
    }
    void makeFile(const std::string& relativePath) const
    {
        // An output stream doesn't create missing directories: without this step the open would
        // fail silently for a path such as Present/Sub/c.wav and no file would appear.
        fs::create_directories(fs::path(scratch() + "/" + relativePath).parent_path());
        // The temporary stream is destroyed at the end of the statement, which closes the file, so
        // it is on disk when the method returns.
        std::ofstream(scratch() + "/" + relativePath) << "RIFF";
    }
    // A top-level library with one asset per file name (the files made on disk when asked).
    CMediaAssetLibrary* newLibraryWithFiles(const std::string& folderName,
                                            std::initializer_list<const char*> filenames, bool makeFiles)
    {
        CArrayX assets;
        // IDs follow the order of the names from 1 up: {"a.wav", "b.wav"} gives a.wav the ID 1 and
        // b.wav the ID 2.
        UInt32 assetID = 1;
        for (const char* name : filenames) {
            assets += assettest::assetDictionary(assetID++, {name});
            if (makeFiles)
                makeFile(folderName + "/" + name);
        }
        // With an empty list, or without files, makeFile never runs, so the folder is made here in
        // its own right. A test that wants the folder missing deletes it afterwards.
        fs::create_directories(scratch() + "/" + folderName);
        CMediaAssetLibrary* library = CDatabase::newMediaAssetLibrary(
            assettest::libraryDictionary(folderName.c_str(), scratch() + "/" + folderName, assets), 0);
        // This comes after the files are made, so that the assets start out matching the disk. A
        // file deleted later isn't noticed until availability is checked again, which the rescan
        // test relies on.
        library->updateAvailability();
        return library;
    }
    // Names come in index order and without child libraries, so comparing the result checks the
    // order of the top-level libraries as well as their names.
    static std::vector<std::string> topLevelNames()
    {
        std::vector<std::string> names;
        for (UInt32 i = 0; i < CDatabase::getNumMediaAssetLibraries(); i++)
            names.push_back(sText(CDatabase::getMediaAssetLibraryAtIndex(i)->getName()));
        return names;
    }
    // The cast is valid only for kinds whose object is a library. Names are read when this is
    // called, not when the event was sent, so the libraries must still exist: don't use it for
    // removed ones.
    static std::vector<std::string> namesOf(const CEventLog& events, OSType kind)
    {
        std::vector<std::string> names;
        for (const SSeen& seen : events.mSeen)
            if (seen.mKind == kind)
                names.push_back(sText(static_cast<CMediaAssetLibrary*>(seen.mObject)->getName()));
        return names;
    }
};

TEST_F(DatabaseOperations, ImportQueuesEachFolderThenEachRunOfFilesWithItsLibrary)
{
    // Known is in the database before the import, so its folder already belongs to a library and
    // no name is asked for it.
    newLibrary("Known");
    for (const char* folder : {"Known/Sub", "Zeta", "Alpha", "Other"})
        fs::create_directories(scratch() + "/" + folder);
    // The answers are used up in the order of the questions, which is Alpha, Zeta, Other. So the
    // second one renames Zeta, and the empty names leave Alpha and Other with the name proposed.
    mInterface.mNameAnswers = {{kLibraryNameForImportNew, ""},
                               {kLibraryNameForImportNew, "Zeta Sounds"},
                               {kLibraryNameForImportNew, ""}};
    CEventLog events{kMediaAssetLibraryAddedEventKind};

    // The folders are given out of order on purpose: Zeta, Known/Sub, Known, Alpha go in, and the
    // queue must start with Alpha, Known, Sub, Zeta Sounds.
    TArray<CFolderX> folders;
    for (const char* folder : {"Zeta", "Known/Sub", "Known", "Alpha"})
        folders += folderOf(folder);
    TArray<CFileX> files;
    // Known/d.wav is cut off from the other two files of Known by Other/c.wav. It must get a
    // record of its own, since files keep the order given: four files make runs of 2, 1 and 1.
    for (const char* file : {"Known/a.wav", "Known/b.wav", "Other/c.wav", "Known/d.wav"})
        files += fileOf(file);
    EXPECT_TRUE(CDatabase::addFoldersAndFiles(folders, files));

    // Folders by name, each rescanned whole; then the files in runs of one folder each.
    std::vector<SQueued> expected = {
        {"Alpha", pathOf("Alpha"), kFoldersFilesImportModeFolder, {}},
        {"Known", pathOf("Known"), kFoldersFilesImportModeFolder, {}},
        {"Sub", pathOf("Known/Sub"), kFoldersFilesImportModeFolder, {}},
        {"Zeta Sounds", pathOf("Zeta"), kFoldersFilesImportModeFolder, {}},
        {"Known", pathOf("Known"), kFoldersFilesImportModeFiles, {"a.wav", "b.wav"}},
        {"Other", pathOf("Other"), kFoldersFilesImportModeFiles, {"c.wav"}},
        {"Known", pathOf("Known"), kFoldersFilesImportModeFiles, {"d.wav"}},
    };
    EXPECT_EQ(mInterface.mQueued, expected);
    // Only folders in no library's folder are asked about; a subfolder of a library becomes its child.
    EXPECT_EQ(mInterface.mProposedNames, (std::vector<std::string>{"Alpha", "Zeta", "Other"}));
    EXPECT_EQ(namesOf(events, kMediaAssetLibraryAddedEventKind),
              (std::vector<std::string>{"Alpha", "Sub", "Zeta Sounds", "Other"}));
    // Known was there first and the new libraries are appended as they are made. Sub is missing
    // from this list because it became the one child of Known, checked next.
    EXPECT_EQ(topLevelNames(), (std::vector<std::string>{"Known", "Alpha", "Zeta Sounds", "Other"}));
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getNumChildren(), 1u);
    // The seven records are worked off by a single start, not one for each folder or run.
    EXPECT_EQ(mInterface.mStarts, 1);
    EXPECT_EQ(mInterface.mCancels, 0);
}

// Each case imports the same two folders: Drums, whose name is already taken by a library located
// elsewhere, and Old Drums/Aa, which lies inside that library's folder. Only the answer to the
// name question differs.
TEST_F(DatabaseOperations, TheLibraryNameAnswerDecidesBetweenNewReplaceAndCancel)
{
    struct SCase
    {
        const char* mLabel;
        UInt32 mAnswer;
        const char* mEditedName;
        std::vector<std::string> mTopLevel;
        // A null pointer means that the log isn't searched for this case.
        const char* mLogLine;
        // Added events count child libraries too. In the first case Drums 2 is new at the top
        // level and Aa becomes a child of the old library, which makes 2 although only one
        // top-level name is new.
        size_t mAdded;
        size_t mRemoved;
        bool mStarted;
    };
    const SCase cases[] = {
        {"new",
         kLibraryNameForImportNew,
         "Drums 2",
         {"Drums", "Drums 2"},
         "\tUser chose new library name: Drums 2",
         2,
         0,
         true},
        // The library replaced holds the folder of an earlier entry: that folder is asked about anew.
        {"replace",
         kLibraryNameForImportReplace,
         "",
         {"Drums", "Aa"},
         "\tUser chose to replace library with name: Drums",
         2,
         1,
         true},
        {"cancel", kLibraryNameForImportCancel, "", {"Drums"}, nullptr, 0, 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mLabel);
        // Libraries, answers and counters would otherwise carry over from one case to the next.
        CDatabase::resetForTesting();
        mInterface = SInterfaceDouble();
        fs::create_directories(scratch() + "/Drums");
        CMediaAssetLibrary* old = newLibraryWithFiles("Old Drums", {"kick.wav"}, false);
        // Only the name changes, the location stays Old Drums. So the folder Drums belongs to no
        // library while its name is in use, which is what brings up the choice between new,
        // replace and cancel.
        old->setName(CString("Drums"));
        fs::create_directories(scratch() + "/Old Drums/Aa");
        // The second answer is for the replace case: Aa loses the library it would have been a
        // child of, so it gets a question of its own and keeps the proposed name as a top-level
        // library.
        mInterface.mNameAnswers = {{c.mAnswer, c.mEditedName}, {kLibraryNameForImportNew, ""}};
        // The log is opened after the old library is set up, so that its creation isn't among the
        // events counted.
        CEventLog events{kMediaAssetLibraryAddedEventKind, kMediaAssetLibraryRemovedEventKind};
        CLogCapture log;

        TArray<CFolderX> folders;
        folders += folderOf("Drums");
        folders += folderOf("Old Drums/Aa");
        EXPECT_EQ(CDatabase::addFoldersAndFiles(folders, TArray<CFileX>()), c.mStarted);
        std::string logText = log.take();

        EXPECT_EQ(topLevelNames(), c.mTopLevel);
        EXPECT_EQ(events.count(kMediaAssetLibraryAddedEventKind), c.mAdded);
        EXPECT_EQ(events.count(kMediaAssetLibraryRemovedEventKind), c.mRemoved);
        EXPECT_EQ(mInterface.mStarts, c.mStarted ? 1 : 0);
        EXPECT_EQ(mInterface.mCancels, c.mStarted ? 0 : 1);
        if (c.mLogLine != nullptr) {
            EXPECT_NE(logText.find(c.mLogLine), std::string::npos) << logText;
        }
        if (!c.mStarted) {
            // Nothing queued, and the child library made before the cancel is gone again.
            EXPECT_TRUE(mInterface.mQueued.empty());
            EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getNumChildren(), 0u);
            continue;
        }
        ASSERT_EQ(mInterface.mQueued.size(), 2u);
        // No record may point at a library that was replaced: each location must still lead to one
        // in the database. The substr cuts off the scratch path and its slash, leaving a relative
        // path such as Drums, which folderOf then completes again.
        for (const SQueued& queued : mInterface.mQueued)
            EXPECT_NE(CDatabase::findMediaAssetLibraryByLocation(
                          folderOf(queued.mLocation.substr(scratch().size() + 1))),
                      nullptr)
                << queued.mLocation;
    }
}

TEST_F(DatabaseOperations, ARescanRechecksTheWholeTreeAndImportsAvailableFoldersAgain)
{
    CMediaAssetLibrary* present = newLibraryWithFiles("Present", {"a.wav", "b.wav"}, true);
    // The child's files and its folder are on disk before the availability update further down, so
    // its assets start as available and only the later deletions change that.
    CArrayX subAssets;
    subAssets += assettest::assetDictionary(7, {"c.wav"});
    subAssets += assettest::assetDictionary(8, {"d.wav"});
    makeFile("Present/Sub/c.wav");
    makeFile("Present/Sub/d.wav");
    CMediaAssetLibrary* sub =
        present->newChildMediaAssetLibrary(assettest::childDictionary("Sub", "Sub", subAssets), 2);
    ASSERT_NE(sub, nullptr);
    present->updateAvailability();
    // The library is made with its folder, which is then deleted, so it is already unavailable
    // when the update begins. It takes part in the recheck but must not be queued.
    CMediaAssetLibrary* gone = newLibraryWithFiles("Gone", {"e.wav"}, false);
    fs::remove_all(scratch() + "/Gone");
    gone->updateAvailability(); // as the mount watcher would
    fs::remove(scratch() + "/Present/b.wav");
    fs::remove(scratch() + "/Present/Sub/d.wav");
    // The deletions above haven't been noticed yet. This guards the test: the missing state seen
    // later must come from the update itself.
    ASSERT_EQ(sub->getMediaAssetAtIndex(1)->getAvailability(), CMediaAsset::kAvailabilityAvailable);
    CEventLog events{kMediaAssetsUpdatedEventKind};

    // The child chosen beside its parent: its assets are rechecked once.
    CDatabase::updateMediaAssetLibraries(TPtrArray<CMediaAssetLibrary*>{present, gone, sub});

    // One event covers all libraries. Its count is 2 assets of Present, 2 of Sub and 1 of Gone, 5
    // in all; counting Sub again for its own entry in the list would give 7.
    ASSERT_EQ(events.count(kMediaAssetsUpdatedEventKind), 1u);
    EXPECT_EQ(events.last(kMediaAssetsUpdatedEventKind)->mAssetCount, 5u);
    EXPECT_EQ(present->getMediaAssetAtIndex(0)->getAvailability(), CMediaAsset::kAvailabilityAvailable);
    EXPECT_EQ(present->getMediaAssetAtIndex(1)->getAvailability(), CMediaAsset::kAvailabilityMissing);
    // A file gone from the child's folder is seen from the top library as from the child's own.
    EXPECT_EQ(sub->getMediaAssetAtIndex(0)->getAvailability(), CMediaAsset::kAvailabilityAvailable);
    EXPECT_EQ(sub->getMediaAssetAtIndex(1)->getAvailability(), CMediaAsset::kAvailabilityMissing);
    // Present and Sub appear once each although Sub is both listed and part of Present's tree.
    // Gone is left out, as its folder no longer exists.
    EXPECT_EQ(mInterface.mQueued,
              (std::vector<SQueued>{{"Present", pathOf("Present"), kFoldersFilesImportModeFolder, {}},
                                    {"Sub", pathOf("Present/Sub"), kFoldersFilesImportModeFolder, {}}}));
    // The folders queued belong to known libraries, so there is no name to ask for.
    EXPECT_TRUE(mInterface.mProposedNames.empty());
    EXPECT_EQ(mInterface.mStarts, 1);
}

TEST_F(DatabaseOperations, ReconnectingMovesTheLibraryTreeAndIdentifiesAgain)
{
    CMediaAssetLibrary* library = newLibraryWithFiles("Before", {}, false);
    CDictionaryX childDictionary;
    childDictionary.setString(CString("name"), CString("Takes"));
    childDictionary.setString(CString("folderName"), CString("Takes"));
    CMediaAssetLibrary* child = library->newChildMediaAssetLibrary(childDictionary, 2);
    ASSERT_NE(child, nullptr);
    newAsset(child, 7);
    // With the folder gone nothing can be identified, which gives the count of 0 below. The 1 at
    // the end of the test can then only come from the reconnection.
    fs::remove_all(scratch() + "/Before");
    library->updateAvailability();
    CDatabase::identifyMediaAssets();
    EXPECT_EQ(CDatabase::getIdentifiedMediaAssets().getCount(), 0u);
    CEventLog events{kMediaAssetLibraryUpdatedEventKind};

    // Declined: nothing changes.
    EXPECT_FALSE(CDatabase::reconnectMediaAssetLibrary(library));
    EXPECT_EQ(events.count(kMediaAssetLibraryUpdatedEventKind), 0u);

    // The child has no location of its own to choose: its folder is found from the parent's new
    // one and its folder name, After plus Takes. The subfolder is therefore made before
    // reconnecting.
    fs::create_directories(scratch() + "/After/Takes");
    // Until now the double had no path to give, which the first call took as the user declining.
    mInterface.mReconnectPath = scratch() + "/After";
    EXPECT_TRUE(CDatabase::reconnectMediaAssetLibrary(library));
    EXPECT_EQ(sText(library->getLocation().getPath()), pathOf("After"));
    EXPECT_EQ(sText(child->getLocation().getPath()), pathOf("After/Takes"));
    EXPECT_EQ(library->getAvailability(), 1);
    // Comparing the objects in sequence checks that the parent is announced before its child and
    // that each is announced once.
    std::vector<void*> announced;
    for (const SSeen& seen : events.mSeen)
        announced.push_back(seen.mObject);
    EXPECT_EQ(announced, (std::vector<void*>{library, child}));
    // Nothing in the test asks for identification a second time, so finding the child's asset
    // shows that reconnecting ran it.
    EXPECT_EQ(CDatabase::getIdentifiedMediaAssets().getCount(), 1u);
}

// A folder is taken only when it holds a file of the library's tree, the children's in their
// subfolders; one that holds none is refused with a word to the user and the library stays where it
// was, so that no update imports that folder's files beside the missing ones.
TEST_F(DatabaseOperations, ReconnectingTakesOnlyAFolderHoldingTheLibrarysFiles)
{
    struct SCase
    {
        const char* mName;
        std::vector<std::string> mFiles; // made in the chosen folder
        bool mTaken;
    };
    // The third case has the child's file name in the wrong place: take.wav directly in the chosen
    // folder doesn't count, since the child looks in Takes. In the fourth, one of two files is
    // enough, as kick.wav is missing.
    const SCase cases[] = {
        {"an empty folder", {}, false},
        {"other files only", {"other.wav", "Takes/other take.wav"}, false},
        {"a child's file outside its subfolder", {"take.wav"}, false},
        {"one of the library's own files", {"snare.wav"}, true},
        {"a child's file in its subfolder", {"Takes/take.wav"}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The distance of c from the start of the array is the index of the case, giving Lib 0 to
        // Lib 4. This works only while c is a reference into the array. Separate names are needed
        // because the database isn't reset between cases.
        const std::string name = std::string("Lib ") + std::to_string(&c - cases);
        CArrayX takes;
        takes += assettest::assetDictionary(1, {"take.wav"});
        CArrayX children;
        children += assettest::childDictionary("Takes", "Takes", takes);
        CArrayX own;
        own += assettest::assetDictionary(1, {"kick.wav"});
        own += assettest::assetDictionary(2, {"snare.wav"});
        CMediaAssetLibrary* library = CDatabase::newMediaAssetLibrary(
            assettest::libraryDictionary(name.c_str(), scratch() + "/" + name, own, children), 0);
        ASSERT_NE(library, nullptr);
        ASSERT_EQ(library->getNumChildren(), 1u);
        const std::string chosen = scratch() + "/" + name + " moved";
        // Takes is made in every case, so a subfolder with the right name is not enough to have a
        // folder accepted: the first case has it and is still refused.
        fs::create_directories(chosen + "/Takes");
        for (const std::string& file : c.mFiles)
            makeFile(name + " moved/" + file);
        mInterface.mReconnectPath = chosen;
        // The double is kept from case to case, so an earlier refusal would otherwise show up in
        // the exact comparison below.
        mInterface.mReconnectRefusals.clear();
        CEventLog events{kMediaAssetLibraryUpdatedEventKind};

        EXPECT_EQ(CDatabase::reconnectMediaAssetLibrary(library), c.mTaken);
        EXPECT_EQ(sText(library->getLocation().getPath()), c.mTaken ? chosen : pathOf(name));
        // Two events when the folder is taken: one for the library and one for its child Takes.
        EXPECT_EQ(events.count(kMediaAssetLibraryUpdatedEventKind), c.mTaken ? 2u : 0u);
        EXPECT_EQ(mInterface.mReconnectRefusals,
                  c.mTaken ? std::vector<std::string>{} : std::vector<std::string>{chosen});
    }
}

TEST_F(DatabaseOperations, RemovingAssetsAsksWhatTheUserWantsAndDoesNoMore)
{
    struct SCase
    {
        const char* mLabel;
        // This is the caller's choice, while mPreference is the user's. The remove question comes
        // up only in the rows where mAsk is true and the preference is 1.
        bool mAsk;
        SInt32 mPreference;
        bool mConfirmRemove;
        // The "don't ask again" box of the remove question. Ticked in the second row, it turns the
        // preference from 1 to 0.
        bool mSuppress;
        bool mWithFiles;
        // Declining the trash question calls off the whole removal, so the asset stays in its
        // library as well. mMoveToTrash matters once this is true and chooses between the trash
        // and leaving the file on disk.
        bool mConfirmTrash;
        bool mMoveToTrash;
        // What follows.
        bool mRemoved;
        int mRemoveQuestions;
        int mTrashQuestions;
        SInt32 mPreferenceAfter;
        bool mFilesTrashed;
    };
    const SCase cases[] = {
        {"declined", true, 1, false, false, false, true, false, false, 1, 0, 1, false},
        {"confirmed, don't ask again", true, 1, true, true, false, true, false, true, 1, 0, 0, false},
        {"not asked when switched off", true, 0, false, false, false, true, false, true, 0, 0, 0, false},
        {"not asked by the caller", false, 1, false, false, false, true, false, true, 0, 0, 1, false},
        {"files: trash question declined", false, 1, true, false, true, false, false, false, 0, 1, 1, false},
        {"files: kept on disk", false, 1, true, false, true, true, false, true, 0, 1, 1, false},
        {"files: to the trash", false, 1, true, false, true, true, true, true, 0, 1, 1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mLabel);
        CDatabase::resetForTesting();
        // Files left by an earlier case could bring up the trash question in a row that expects
        // none, and an old one.wav in the trash would falsify the check for it.
        fs::remove_all(scratch());
        fs::remove_all(sDataHome() + "/Trash");
        mInterface = SInterfaceDouble();
        mInterface.mConfirmRemove = c.mConfirmRemove;
        mInterface.mSuppress = c.mSuppress;
        mInterface.mConfirmTrash = c.mConfirmTrash;
        mInterface.mMoveToTrash = c.mMoveToTrash;
        // Set for each case, because a ticked box in an earlier row leaves the preference changed.
        CPreferences::set(kDisplayConfirmRemoveAssetAlertPref, c.mPreference);
        CMediaAssetLibrary* library = newLibraryWithFiles("Sounds", {"one.wav", "two.wav"}, c.mWithFiles);
        CMediaAsset* one = library->getMediaAssetAtIndex(0);
        CMediaAssetSet* set = newSet("Favourites");
        // Only the first asset is in the set, so the set goes from 1 to 0 when that asset is
        // removed, while the library goes from 2 to 1.
        set->addMediaAsset(one);
        CEventLog events{kMediaAssetsRemovedEventKind, kMediaAssetLibraryUpdatedEventKind};

        EXPECT_EQ(CDatabase::removeMediaAssets(CMediaAssetArray(one, false), c.mAsk), c.mRemoved);

        EXPECT_EQ(mInterface.mRemoveQuestions, c.mRemoveQuestions);
        EXPECT_EQ(mInterface.mTrashQuestions, c.mTrashQuestions);
        EXPECT_EQ(CPreferences::getSInt32(kDisplayConfirmRemoveAssetAlertPref), c.mPreferenceAfter);
        EXPECT_EQ(library->getNumMediaAssets(), c.mRemoved ? 1u : 2u);
        EXPECT_EQ(set->getNumMediaAssets(), c.mRemoved ? 0u : 1u);
        EXPECT_EQ(events.count(kMediaAssetsRemovedEventKind), c.mRemoved ? 1u : 0u);
        EXPECT_EQ(events.count(kMediaAssetLibraryUpdatedEventKind), c.mRemoved ? 1u : 0u);
        if (c.mWithFiles) {
            EXPECT_EQ(fs::exists(scratch() + "/Sounds/one.wav"), !c.mFilesTrashed);
            // The trash keeps the files themselves in its subfolder named files, so that is where
            // a trashed one.wav must turn up.
            EXPECT_EQ(fs::exists(sDataHome() + "/Trash/files/one.wav"), c.mFilesTrashed);
            EXPECT_TRUE(fs::exists(scratch() + "/Sounds/two.wav"));
        }
        // The question about deleting at once belongs to files the trash refuses, and here it
        // refuses none.
        EXPECT_TRUE(mInterface.mRemoveNowCounts.empty());
    }
}

TEST_F(DatabaseOperations, FilesTheTrashRefusesAreDeletedOnlyWhenTheUserSaysSo)
{
    // The first round leaves both files on disk, and the second writes them again before it
    // deletes them.
    for (bool removeNow : {false, true}) {
        SCOPED_TRACE(removeNow ? "delete now" : "keep");
        CDatabase::resetForTesting();
        mInterface = SInterfaceDouble();
        mInterface.mMoveToTrash = true;
        mInterface.mRemoveNow = removeNow;
        CMediaAssetLibrary* library = newLibraryWithFiles("Refused", {"a.wav", "b.wav"}, true);
        // A file where the trash folder should be: the trash can't take anything.
        fs::remove_all(sDataHome() + "/Trash");
        std::ofstream(sDataHome() + "/Trash") << "not a folder";

        CMediaAssetArray assets(library->getMediaAssets());
        EXPECT_TRUE(CDatabase::removeMediaAssets(assets, false));

        // The user is asked once for both files, with their number, not once per file.
        EXPECT_EQ(mInterface.mRemoveNowCounts, (std::vector<UInt32>{2}));
        // The assets leave the library whatever the answer; it decides only about the files on
        // disk.
        EXPECT_EQ(library->getNumMediaAssets(), 0u);
        for (const char* name : {"a.wav", "b.wav"})
            EXPECT_EQ(fs::exists(scratch() + "/Refused/" + name), !removeNow) << name;
        // The blocking file would outlive the last round, and whatever uses the same data folder
        // later would meet it instead of a trash folder.
        fs::remove(sDataHome() + "/Trash");
    }
}

} // namespace
