// The media database: where its file is, reading and writing it on threads, importing and exporting,
// and what its handler does with the events of assets, the analyser and the mount table.
#include "../WaitUntil.h"
#include "DatabaseTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// Four rows cover the combinations of the two files being there or not. Each row first removes
// both folders, so a file left by the row before can't decide the result. The last row shows the
// order: with both files there, the new name wins.
TEST_F(Database, TheLocalFileIsTheNewNameElseTheOlderOne)
{
    struct SCase
    {
        bool mNew;
        bool mOlder;
        const char* mFound; // "" for none
    };
    const SCase cases[] = {
        {false, false, ""},
        {false, true, "Brindlewood/Brindlewood Database"},
        {true, false, "Halcyra/Asset Database.hydb"},
        {true, true, "Halcyra/Asset Database.hydb"},
    };
    for (const SCase& c : cases) {
        std::error_code error;
        fs::remove_all(sDataHome() + "/Halcyra", error);
        fs::remove_all(sDataHome() + "/Brindlewood", error);
        // The files hold a single "x", which is no archive. Here only their presence counts, so
        // the lookup must not depend on the content.
        for (auto [present, path] : {std::pair{c.mNew, localPath()}, std::pair{c.mOlder, olderPath()}}) {
            if (present) {
                fs::create_directories(fs::path(path).parent_path());
                std::ofstream(path) << "x";
            }
        }
        // With false the lookup names a file to read and may fall back to the older name or to
        // nothing. The call with true further down names the file to write and gives the new path
        // in all four rows, even in the second, where only the older file was made.
        CFileX found = CDatabase::findLocalDatabaseFile(false);
        std::string expected = *c.mFound ? sDataHome() + "/" + c.mFound : std::string();
        EXPECT_EQ(found.exists() ? sText(found.getURL().getFilesystemPath()) : std::string(), expected)
            << c.mNew << c.mOlder;
        // The result tells whether a file was found, not whether it could be read: the rows with a
        // file expect true although "x" can't be loaded. The wait lets the started read finish
        // before the folders are removed under it.
        EXPECT_EQ(CDatabase::loadLocalDatabase(), *c.mFound != 0);
        CDatabase::waitUntilIdle();

        // Saving always goes to the new name, its folder made when missing.
        fs::remove_all(sDataHome() + "/Halcyra", error);
        CFileX target = CDatabase::findLocalDatabaseFile(true);
        EXPECT_EQ(sText(target.getURL().getFilesystemPath()), localPath());
        EXPECT_TRUE(fs::is_directory(sDataHome() + "/Halcyra"));
    }
}

// A new account need not have its data folder yet: the first save makes it, private to the user, rather
// than losing the database.
TEST_F(Database, TheFirstSaveMakesTheUsersDataFolderWhenItIsMissing)
{
    std::error_code error;
    fs::remove_all(sDataHome(), error);
    ASSERT_FALSE(fs::exists(sDataHome()));

    newAsset(newLibrary("Field recordings"), 1);
    EXPECT_TRUE(saveAndWait());
    EXPECT_TRUE(fs::is_regular_file(localPath()));
    // The mask drops the set-user, set-group and sticky bits, so the comparison sees only the nine
    // permission bits. owner_all is 0700: no access for group or others.
    EXPECT_EQ(fs::status(sDataHome()).permissions() & fs::perms::all, fs::perms::owner_all);
    // Puts the folder back if the save did not make it. The error code overload neither throws nor
    // complains when the folder is already there.
    fs::create_directories(sDataHome(), error);
}

TEST_F(Database, TenThousandAssetsSurviveASaveAndALoad)
{
    // 4 libraries of 2500 assets make the 10000. An asset's number is l * 2500 + a, so asset 17 of
    // library 3 is number 7517 and its text reads "Disc 75/17/1". The loop after the load computes
    // the same numbers again instead of remembering what was written.
    constexpr int kLibraryCount = 4;
    constexpr int kAssetsPerLibrary = 2500;
    std::vector<CMediaAssetLibrary*> libraries;
    for (int l = 0; l < kLibraryCount; l++) {
        CMediaAssetLibrary* library = newLibrary("Library " + std::to_string(l));
        for (int a = 0; a < kAssetsPerLibrary; a++)
            newAsset(library, l * kAssetsPerLibrary + a);
        libraries.push_back(library);
    }
    CMediaAssetSet* drums = newSet("Drums");
    drums->addMediaAssets(libraries[0]->getMediaAssets());
    CMediaAssetSet* child = newSet("Kicks", drums);
    // The child's only asset comes from another library than its parent's assets, so the file has
    // to keep references that cross libraries within one tree of sets.
    child->addMediaAsset(libraries[3]->getMediaAssetAtIndex(17));
    newSet("Empty");
    ASSERT_TRUE(CDatabase::needsSaving());
    CString machineID = CDatabase::getUniqueMachineID();

    ASSERT_TRUE(saveAndWait());
    EXPECT_FALSE(CDatabase::needsSaving());
    // The database must be the only entry in its folder: a save that left a temporary file behind
    // would show up here.
    EXPECT_EQ(filesIn(sDataHome() + "/Halcyra"), std::vector<std::string>{"Asset Database.hydb"});

    // Another program reads the file as a property list.
    std::string summary =
        runPython("import plistlib,sys\n"
                  "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                  "libs=d['objectLibraries']\n"
                  "print(d['machineID'], len(libs), sum(len(l['mediaAssets']) for l in libs),"
                  " len(d['objectSets']), len(d['objectSets'][0]['mediaAssets']))",
                  localPath());
    // "skipped" stands for a script that did not run, and then there is nothing to compare.
    // Otherwise the line holds the machine ID, 4 libraries, 10000 assets, 2 sets and 2500 assets
    // in the first set. Only "Drums" and "Empty" count as sets, since "Kicks" is stored inside its
    // parent.
    if (summary != "skipped") {
        EXPECT_EQ(summary, sText(machineID) + " 4 10000 2 2500\n");
    }

    ASSERT_TRUE(reloadAndWait());
    ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), UInt32(kLibraryCount));
    EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), UInt32(kLibraryCount * kAssetsPerLibrary));
    EXPECT_EQ(CDatabase::getSavedNumMediaAssetLibraries(), UInt32(kLibraryCount));
    EXPECT_EQ(CDatabase::getSavedNumMediaAssetSets(), 2u);
    for (int l = 0; l < kLibraryCount; l++) {
        CMediaAssetLibrary* library = CDatabase::getMediaAssetLibraryAtIndex(UInt32(l));
        EXPECT_EQ(sText(library->getName()), "Library " + std::to_string(l));
        EXPECT_FALSE(library->isModified());
        ASSERT_EQ(library->getNumMediaAssets(), UInt32(kAssetsPerLibrary));
        for (int a = 0; a < kAssetsPerLibrary; a++) {
            int number = l * kAssetsPerLibrary + a;
            CMediaAsset* asset = library->getMediaAssetAtIndex(UInt32(a));
            ASSERT_EQ(sText(asset->getString('DBdt')),
                      sText(CString::withFormat("Disc %d/%d/1", number / 100, number % 100)));
            ASSERT_EQ(sText(asset->getString('DBu1')), sText(CString::withFormat("Category %d", number % 7)));
            ASSERT_EQ(sText(asset->getString('DBu2')), "Beschreibung \xC3\xA4\xC3\xB6\xC3\xBC");
            ASSERT_EQ(asset->getUInt16('DBtr'), UInt16(number % 100));
            ASSERT_EQ(asset->getFloat64('MAAd'), 700000000.0 + number);
            // IDs start at 1 in each library, so asset 0 of library 0 and asset 0 of library 3
            // both have ID 1. An ID names an asset only together with its library.
            ASSERT_EQ(asset->getID(), UInt32(a + 1));
        }
    }
    ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 2u);
    CMediaAssetSet* loadedDrums = CDatabase::getMediaAssetSetAtIndex(0);
    EXPECT_EQ(sText(loadedDrums->getName()), "Drums");
    ASSERT_EQ(loadedDrums->getNumMediaAssets(), UInt32(kAssetsPerLibrary));
    // Pointers are compared here, not values: a loaded set must refer to the very asset object its
    // library holds. With a copy, an edit made through the library would not be seen in the set.
    EXPECT_EQ(loadedDrums->getMediaAssetAtIndex(99),
              CDatabase::getMediaAssetLibraryAtIndex(0)->getMediaAssetAtIndex(99));
    ASSERT_EQ(loadedDrums->getNumChildren(), 1u);
    EXPECT_EQ(loadedDrums->getChildAtIndex(0)->getMediaAssetAtIndex(0),
              CDatabase::getMediaAssetLibraryAtIndex(3)->getMediaAssetAtIndex(17));
    // A path key joins the names from the top set down with one backslash, doubled here only for
    // the C++ literal.
    EXPECT_EQ(CDatabase::findMediaAssetSetByPathKey(CString("Drums\\Kicks")),
              loadedDrums->getChildAtIndex(0));
    EXPECT_EQ(sText(CDatabase::getMediaAssetSetAtIndex(1)->getName()), "Empty");
}

// What is loaded reads its values from the file's bytes for as long as it lives. Those bytes stay as they
// were: through our own save renaming a new file over the one loaded, and through another program
// writing into it, emptying it or cutting it short after the load (which, were the file only mapped,
// would stop the process at the next read of a page past the new end). The next save then writes what
// was loaded, not what the other program left.
TEST_F(Database, LoadedValuesOutliveTheFileBeingReplacedOrWrittenOver)
{
    constexpr int kAssetsPerLibrary = 300;
    const struct
    {
        const char* mName;
        // A shell command on the file ({} is its path); none for our own save.
        const char* mCommand;
    } cases[] = {
        {"replaced by our save", nullptr},
        {"emptied", "truncate -s 0 {}"},
        {"cut short", "truncate -s 5000 {}"},
        {"written over in place", "dd if=/dev/zero of={} bs=4096 count=4 conv=notrunc status=none"},
        {"another file copied over it", "echo not a database > {}.other && cp {}.other {}"},
    };
    // An ASSERT inside a lambda returns from the lambda only. After a failure here the test goes
    // on with its next step, and the trace text tells which of the two calls failed.
    auto expectAllValues = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 2u);
        for (UInt32 l = 0; l < 2; l++) {
            CMediaAssetLibrary* library = CDatabase::getMediaAssetLibraryAtIndex(l);
            EXPECT_EQ(sText(library->getName()), "Library " + std::to_string(l));
            ASSERT_EQ(library->getNumMediaAssets(), UInt32(kAssetsPerLibrary));
            for (int a = 0; a < kAssetsPerLibrary; a++) {
                int number = int(l) * kAssetsPerLibrary + a;
                CMediaAsset* asset = library->getMediaAssetAtIndex(UInt32(a));
                ASSERT_EQ(sText(asset->getString('DBdt')),
                          sText(CString::withFormat("Disc %d/%d/1", number / 100, number % 100)));
                ASSERT_EQ(sText(asset->getString('DBu2')), "Beschreibung \xC3\xA4\xC3\xB6\xC3\xBC");
                ASSERT_EQ(asset->getUInt16('DBtr'), UInt16(number % 100));
                ASSERT_EQ(asset->getFloat64('MAAd'), 700000000.0 + number);
            }
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        CDatabase::resetForTesting();
        for (int l = 0; l < 2; l++) {
            CMediaAssetLibrary* library = newLibrary("Library " + std::to_string(l));
            for (int a = 0; a < kAssetsPerLibrary; a++)
                newAsset(library, l * kAssetsPerLibrary + a);
        }
        ASSERT_TRUE(saveAndWait());
        // The reload matters: before it the assets hold the values they were given in memory, and
        // only after it do they read from the file's bytes.
        ASSERT_TRUE(reloadAndWait());
        // The content is kept so that the check after the change can prove that the file really
        // became different. Without that check, a command that did nothing would let the case
        // pass.
        std::string loaded = contentsOf(localPath());

        if (c.mCommand == nullptr) {
            // The extra set makes the new file differ from the loaded one. The two libraries stay
            // as they were, so the same expectations hold afterwards.
            newSet("Made after the load");
            ASSERT_TRUE(saveAndWait());
        } else {
            std::string command = c.mCommand;
            std::string quoted = "\"" + localPath() + "\"";
            // Replaces the placeholders one after another, three of them in the copying case. The
            // quotes end before ".other", and the shell joins both parts into one file name. The
            // loop ends only because the path itself holds no "{}".
            for (size_t at = command.find("{}"); at != std::string::npos; at = command.find("{}"))
                command.replace(at, 2, quoted);
            // A program that opens the file without waiting (truncate) is told to try again while the
            // loaded bytes are set aside.
            command = "timeout 180 sh -c 'until " + command + "; do sleep 0.05; done'";
            // timeout stops the retries after 180 seconds with a status other than zero, so a
            // command that never succeeds fails the test here instead of hanging it.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
        ASSERT_NE(contentsOf(localPath()), loaded);
        expectAllValues("after the file changed");

        // Another set gives the database something to save again. This save has to take the
        // library values from the loaded bytes, as the file on disk may by now be empty, cut short
        // or no database at all.
        newSet("Saved again");
        ASSERT_TRUE(saveAndWait());
        ASSERT_TRUE(reloadAndWait());
        expectAllValues("saved and loaded again");
    }
}

TEST_F(Database, ReadingReportsItsStagesAndCounts)
{
    CMediaAssetLibrary* library = newLibrary("Loops");
    newAsset(library, 1);
    newAsset(library, 2);
    newSet("Favourites")->addMediaAsset(library->getMediaAssetAtIndex(0));
    ASSERT_TRUE(saveAndWait());

    CDatabase::resetForTesting();
    // The log is made after the reset and before the load, so it holds the events of this read
    // alone and the first one seen must be the start.
    CEventLog events{kDatabaseReadStartedEventKind, kDatabaseReadProgressEventKind,
                     kDatabaseReadEndedEventKind};
    CLogCapture capture;
    ASSERT_TRUE(CDatabase::loadLocalDatabase());
    // loadLocalDatabase only starts the read and returns. Its result says nothing about the
    // outcome, which comes with the end event as 1 for success or 0 for failure.
    ASSERT_TRUE(events.waitFor(kDatabaseReadEndedEventKind));
    std::string log = capture.take();

    ASSERT_GE(events.mSeen.size(), 2u);
    EXPECT_EQ(events.mSeen[0].mKind, kDatabaseReadStartedEventKind);
    struct SStage
    {
        const char* mText;
        Float32 mProgress;
    };
    // The progress rises in steps of 0.2 and must never be seen going back. With one library and
    // one set in the file, both loading stages are reported twice at an unchanged value, which
    // makes seven reports.
    const SStage stages[] = {
        {"Reading data from file...", 0.0f}, {"Opening file and unpacking data...", 0.2f},
        {"Processing data...", 0.4f},        {"Loading Libraries...", 0.6f},
        {"Loading Libraries...", 0.6f},      {"Loading Sets...", 0.8f},
        {"Loading Sets...", 0.8f},
    };
    std::vector<SSeen> progress;
    for (const SSeen& seen : events.mSeen)
        if (seen.mKind == kDatabaseReadProgressEventKind)
            progress.push_back(seen);
    // This has to be an ASSERT: the loop below uses the same index for both lists and would read
    // past the end of stages if more reports had come.
    ASSERT_EQ(progress.size(), std::size(stages));
    for (size_t i = 0; i < progress.size(); i++) {
        EXPECT_EQ(progress[i].mStatus, stages[i].mText) << i;
        EXPECT_FLOAT_EQ(progress[i].mProgress, stages[i].mProgress) << i;
    }
    EXPECT_EQ(events.last(kDatabaseReadEndedEventKind)->mResult, 1u);
    EXPECT_NE(log.find("Database - Reading DB file..."), std::string::npos);
    EXPECT_NE(log.find("    File: " + localPath()), std::string::npos);
    EXPECT_NE(log.find("Database loaded 1 libraries, 1 sets, 2 assets."), std::string::npos);
    EXPECT_EQ(log.find("Not created on this machine"), std::string::npos);
    // The end of the read starts the background analysis with every asset.
    EXPECT_EQ(mAnalyzer.mQueued.size(), 2u);
    EXPECT_GE(mAnalyzer.mWakes, 1);
}

TEST_F(Database, MachineIDsCompareIgnoringCase)
{
    CString machineID = CDatabase::getUniqueMachineID();
    struct SCase
    {
        std::string mFileMachineID;
        bool mSameMachine;
    };
    // The second row differs from this machine's ID only in case and must count as the same
    // machine. The last row writes no ID into the file at all, which counts as another machine and
    // is logged with an empty ID.
    const SCase cases[] = {
        {sText(machineID), true},
        {sText(machineID.uppercased()), true},
        {"0123-other-machine", false},
        {"", false},
    };
    for (const SCase& c : cases) {
        writeArchive(scratch() + "/other.hydb", [&](CArchive& archive) {
            if (!c.mFileMachineID.empty())
                archive.getRootDictionary().setString(CString("machineID"), CString(c.mFileMachineID));
            // A database of an older version, without a machine ID, still names its lists.
            archive.getRootDictionary().setArray(CString("objectLibraries"), archive.newArray());
        });
        CDatabase::resetForTesting();
        CEventLog events{kDatabaseReadEndedEventKind};
        CLogCapture capture;
        CDatabase::startRead(CFileX(CURLX(CString(scratch() + "/other.hydb"), false, 0)), false);
        ASSERT_TRUE(events.waitFor(kDatabaseReadEndedEventKind));
        std::string log = capture.take();
        std::string notHere = "Database - Not created on this machine.\n\tMachine ID: " + sText(machineID) +
                              "\n\tDB Machine ID: " + c.mFileMachineID;
        // Both sides are booleans, so the message must appear exactly when the machines differ. A
        // foreign ID is only logged: the read still has to end with result 1.
        EXPECT_EQ(log.find(notHere) != std::string::npos, !c.mSameMachine) << c.mFileMachineID;
        EXPECT_EQ(events.last(kDatabaseReadEndedEventKind)->mResult, 1u);
    }
}

TEST_F(Database, AFileThatCantBeReadEndsTheReadAndTheLoaderWait)
{
    fs::create_directories(sDataHome() + "/Halcyra");
    std::ofstream(localPath()) << "not an archive at all, just text";

    CEventLog events{kDatabaseReadEndedEventKind, kThreadFinishedEventKind};
    // Stands in for the program's shell and counts the finish events it gets from the loader
    // thread, so the test knows when the loader is done waiting for the read.
    struct SShell : CEventHandler
    {
        int mFinished = 0;
        UInt64 handleEvent(const CEvent& event) override
        {
            mFinished += (event.getKind() == kThreadFinishedEventKind) ? 1 : 0;
            return 0;
        }
    } shell;
    CLogCapture capture;
    auto* loader = new CDatabaseStartLoadingLocalDatabaseThread(&shell);
    ASSERT_EQ(loader->start(), kNoError);
    // The main loop has to run while the loader waits on its own thread, or the events of the read
    // and of the thread's finish would not be handled. The loader is deleted only after this wait.
    EXPECT_TRUE(
        platform::runMainLoopUntil([&] { return shell.mFinished == 1; }, testwait::kDefaultTimeoutSeconds));
    capture.take();
    delete loader;

    // last() gives a null pointer when no such event was seen, so this check must stop the test
    // before the next line reads the result.
    ASSERT_NE(events.last(kDatabaseReadEndedEventKind), nullptr);
    EXPECT_EQ(events.last(kDatabaseReadEndedEventKind)->mResult, 0u);
    EXPECT_FALSE(CDatabase::isBusy());
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
    // Nothing was loaded, so there is nothing to save over the file.
    EXPECT_FALSE(CDatabase::needsSaving());
    EXPECT_EQ(filesIn(sDataHome() + "/Halcyra"), std::vector<std::string>{"Asset Database.hydb"});
}

TEST_F(Database, TheLoaderMissesNoEndThatCameBeforeItsWait)
{
    CDatabaseStartLoadingLocalDatabaseThread loader;
    CEvent ended(kEventClassCustom, kDatabaseReadEndedEventKind);
    loader.handleEvent(ended);
    // The end was counted, so the wait returns at once. Had it been missed, a second end lets the waiter
    // go, so that the test fails instead of hanging.
    std::atomic<bool> returned{false};
    // The wait runs on a thread of its own, so that a missed end blocks that thread and not the
    // test.
    std::thread waiter([&] {
        loader.waitForReadToEnd();
        returned = true;
    });
    // The outcome is kept in its own variable before the second end is sent. That end sets
    // returned to true as well, so testing returned after the join would hide the failure.
    bool returnedAtOnce = testwait::waitUntil([&] { return returned.load(); });
    if (!returnedAtOnce)
        loader.handleEvent(ended);
    waiter.join();
    EXPECT_TRUE(returnedAtOnce) << "the wait missed the end that came before it";
}

TEST_F(Database, AFailedSaveKeepsTheModifiedState)
{
    CMediaAssetLibrary* library = newLibrary("Field");
    newAsset(library, 1);
    // Something that is no file stands where the database goes.
    fs::create_directories(localPath() + "/inside");
    CEventLog events{kDatabaseWriteStartedEventKind, kDatabaseWriteEndedEventKind};
    CLogCapture capture;
    CDatabase::save();
    ASSERT_TRUE(events.waitFor(kDatabaseWriteEndedEventKind));
    CDatabase::waitUntilIdle();
    std::string log = capture.take();

    EXPECT_EQ(events.last(kDatabaseWriteEndedEventKind)->mResult, 0u);
    EXPECT_NE(log.find("CDatabaseWrite.cpp - error"), std::string::npos);
    EXPECT_NE(log.find("replacing contents of file"), std::string::npos);
    // A failed write must leave the marks of unsaved work alone, on the database and on the
    // library. Were they cleared when the write starts, the next save would take the library for
    // already written and the asset would be lost.
    EXPECT_TRUE(CDatabase::needsSaving());
    EXPECT_TRUE(library->isModified());
    EXPECT_EQ(CDatabase::getSavedNumMediaAssetLibraries(), 0u);
    // The one entry is the folder standing in the database's place, so the failed save has removed
    // its temporary file and not the obstacle.
    EXPECT_EQ(filesIn(sDataHome() + "/Halcyra"), std::vector<std::string>{"Asset Database.hydb"});
    EXPECT_TRUE(fs::is_directory(localPath() + "/inside"));

    // Once the way is clear the same save goes through.
    fs::remove_all(localPath());
    EXPECT_TRUE(saveAndWait());
    EXPECT_FALSE(library->isModified());
}

TEST_F(Database, ASaveOverAFolderFailsAndLeavesNoTemporaryFile)
{
    std::string target = scratch() + "/export.hydb";
    fs::create_directories(target + "/inside");
    newAsset(newLibrary("Foley"), 1);
    CEventLog events{kDatabaseWriteStartedEventKind, kDatabaseWriteEndedEventKind};
    CLogCapture capture;
    CDatabase::exportDatabaseToFile(CFileX(CURLX(CString(target), false, 0)));
    ASSERT_TRUE(events.waitFor(kDatabaseWriteEndedEventKind));
    std::string log = capture.take();
    EXPECT_EQ(events.count(kDatabaseWriteStartedEventKind), 1u);
    EXPECT_EQ(events.last(kDatabaseWriteEndedEventKind)->mResult, 0u);
    EXPECT_NE(log.find("replacing contents of file"), std::string::npos);
    EXPECT_EQ(filesIn(scratch()).size(), 2u); // the library's folder and the folder in the target's place
    // rfind with position 0 looks at the start of the name only, so a result of 0 means that the
    // name begins with ".export.hydb.", as the writer's temporary file beside the target would.
    for (const std::string& name : filesIn(scratch()))
        EXPECT_NE(name.rfind(".export.hydb.", 0), 0u) << name;
    EXPECT_TRUE(fs::is_directory(target + "/inside"));
    // An export is no save of the program's own file.
    EXPECT_TRUE(CDatabase::needsSaving());
}

TEST_F(Database, SavesAskedForDuringAWriteFollowIt)
{
    CMediaAssetLibrary* library = newLibrary("Ambience");
    // The 2000 assets keep the first write going long enough for the second save to be asked for
    // while it runs. With only a few, the busy check below might come too late.
    for (int i = 0; i < 2000; i++)
        newAsset(library, i);
    CEventLog events{kDatabaseWriteStartedEventKind, kDatabaseWriteEndedEventKind};
    CDatabase::save();
    // A change and a second save while the first write runs wait for it.
    EXPECT_TRUE(CDatabase::isBusy());
    CDatabase::save();
    // The second call returns without a second start event: it is remembered, not run beside the
    // first, so two writes never work on the same file at once.
    EXPECT_EQ(events.count(kDatabaseWriteStartedEventKind), 1u);
    ASSERT_TRUE(events.waitFor(kDatabaseWriteEndedEventKind));
    // waitFor returns at the first end event, while the remembered save may still be due. Only
    // after the database is idle do the checks below speak for both.
    CDatabase::waitUntilIdle();
    EXPECT_FALSE(CDatabase::needsSaving());
    EXPECT_EQ(filesIn(sDataHome() + "/Halcyra"), std::vector<std::string>{"Asset Database.hydb"});

    ASSERT_TRUE(reloadAndWait());
    EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), 2000u);
}

// An asset edited while a save writes its library may come too late for the file: the library stays
// modified, so the next save writes the edit, and the reloaded database holds it.
TEST_F(Database, AnEditMadeWhileASaveRunsIsSavedByTheNext)
{
    CMediaAssetLibrary* library = newLibrary("Rain");
    CMediaAsset* edited = nullptr;
    // The loop leaves edited pointing at the last of the 2000 assets, so the edit goes to the far
    // end of the library being written.
    for (int i = 0; i < 2000; i++)
        edited = newAsset(library, i);
    // This library is saved but not edited meanwhile. It shows that the modified state is kept for
    // each library by itself: only "Rain" may stay modified after the write.
    CMediaAssetLibrary* untouched = newLibrary("Wind");
    newAsset(untouched, 1);
    CEventLog events{kDatabaseWriteStartedEventKind, kDatabaseWriteEndedEventKind};
    CDatabase::save();
    ASSERT_TRUE(CDatabase::isBusy());
    edited->setString('DBu1', CString("Edited during the save"));
    ASSERT_TRUE(events.waitFor(kDatabaseWriteEndedEventKind));
    CDatabase::waitUntilIdle();
    EXPECT_TRUE(library->isModified());
    EXPECT_FALSE(untouched->isModified());
    ASSERT_TRUE(CDatabase::needsSaving());

    EXPECT_TRUE(saveAndWait());
    EXPECT_FALSE(CDatabase::needsSaving());
    ASSERT_TRUE(reloadAndWait());
    // The edit is looked for by its value in the reloaded libraries. The pointer from before the
    // reload says nothing about what the file holds.
    bool found = false;
    for (UInt32 l = 0; l < CDatabase::getNumMediaAssetLibraries(); l++) {
        const CMediaAssetArray& assets = CDatabase::getMediaAssetLibraryAtIndex(l)->getMediaAssets();
        for (UInt32 i = 0; i < assets.getCount(); i++)
            found = found || (assets[i]->getString('DBu1') == CString("Edited during the save"));
    }
    EXPECT_TRUE(found) << "the edit was never saved";
}

TEST_F(Database, ImportingAddsMergesAndSavesOnlyOnceTheReadEnded)
{
    // The file to import: a library at the same folder as one already present, with one asset that
    // matches by ID and one that is new, and a set.
    CMediaAssetLibrary* library = newLibrary("Shared");
    newAsset(library, 1);
    newAsset(library, 2);
    newSet("Picked")->addMediaAsset(library->getMediaAssetAtIndex(1));
    std::string importPath = scratch() + "/import.hydb";
    CDatabase::exportDatabaseToFile(CFileX(CURLX(CString(importPath), false, 0)));
    CDatabase::waitUntilIdle();

    CDatabase::resetForTesting();
    CMediaAssetLibrary* present = newLibrary("Shared");
    // The imported file also has asset 1, but without this value. Finding "kept" afterwards proves
    // that the matching asset stayed as it was and was not replaced by the imported one.
    newAsset(present, 1)->setString('DBu3', CString("kept"));
    ASSERT_TRUE(saveAndWait());

    mInterface.mImportPath = importPath;
    mInterface.mAction = kImportDatabaseActionAdd;
    CEventLog events{kDatabaseReadEndedEventKind, kDatabaseWriteStartedEventKind,
                     kDatabaseWriteEndedEventKind, kMediaAssetLibraryAddedEventKind,
                     kMediaAssetSetAddedEventKind};
    CDatabase::importDatabase();
    EXPECT_EQ(mInterface.mActionQuestions, 1);
    // Nothing is announced or saved while the read runs.
    EXPECT_EQ(events.count(kMediaAssetLibraryAddedEventKind), 0u);
    EXPECT_EQ(events.count(kDatabaseWriteStartedEventKind), 0u);
    // Waiting for the end of a write, though the test never calls save itself, checks that the
    // import saves on its own once the read is done.
    ASSERT_TRUE(events.waitFor(kDatabaseWriteEndedEventKind));
    CDatabase::waitUntilIdle();

    ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
    // The same object must still be there: the imported library is merged into the one present
    // because of the shared folder. It gains only asset 2 and goes from one asset to two.
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0), present);
    ASSERT_EQ(present->getNumMediaAssets(), 2u);
    EXPECT_EQ(sText(present->getMediaAssetAtIndex(0)->getString('DBu3')), "kept");
    ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 1u);
    // The imported set must point at the asset now held by the present library. A reference to the
    // library read from the file would be wrong, since that one was merged away.
    EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(0)->getMediaAssetAtIndex(0),
              present->getMediaAssetAtIndex(1));
    EXPECT_EQ(events.count(kMediaAssetLibraryAddedEventKind), 1u);
    EXPECT_EQ(events.count(kMediaAssetSetAddedEventKind), 1u);
    EXPECT_EQ(events.last(kDatabaseWriteEndedEventKind)->mResult, 1u);
    EXPECT_FALSE(CDatabase::needsSaving());
    ASSERT_EQ(CDatabase::getSources().getCount(), 0u);
}

TEST_F(Database, AnImportWithoutAFileOrCancelledChangesNothing)
{
    newAsset(newLibrary("Stays"), 1);
    CEventLog events{kDatabaseReadStartedEventKind, kMediaAssetLibraryRemovedEventKind};
    // An empty path stands for a user who chose no file, and then the question whether to add or
    // replace must not come up. The second half chooses a file and cancels at that question, so
    // the count goes from 0 to 1.
    mInterface.mImportPath.clear();
    CDatabase::importDatabase();
    EXPECT_EQ(mInterface.mActionQuestions, 0);

    mInterface.mImportPath = scratch() + "/any.hydb";
    mInterface.mAction = kImportDatabaseActionCancel;
    CDatabase::importDatabase();
    EXPECT_EQ(mInterface.mActionQuestions, 1);
    EXPECT_TRUE(events.mSeen.empty());
    EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), 1u);
}

TEST_F(Database, ReplacingWithAnUnreadableFileNeverWritesOverTheUsersFile)
{
    newAsset(newLibrary("Precious"), 1);
    ASSERT_TRUE(saveAndWait());
    std::string saved = contentsOf(localPath());

    std::string importPath = scratch() + "/broken.hydb";
    // The text begins with the signature of a binary property list and then breaks off, so looking
    // at the first bytes alone does not reveal that the file is unreadable.
    std::ofstream(importPath) << "bplist00 but nothing after it";
    mInterface.mImportPath = importPath;
    mInterface.mAction = kImportDatabaseActionReplace;
    CEventLog events{kDatabaseReadEndedEventKind, kDatabaseWriteStartedEventKind,
                     kMediaAssetLibraryRemovedEventKind};
    CLogCapture capture;
    CDatabase::importDatabase();
    ASSERT_TRUE(events.waitFor(kDatabaseReadEndedEventKind));
    // The condition never becomes true, so the main loop runs for the full 0.2 seconds. A save
    // wrongly started by the end of the read gets time to appear, without which the count of 0
    // below would prove little.
    platform::runMainLoopUntil([] { return false; }, 0.2);
    std::string log = capture.take();

    EXPECT_NE(log.find("\tUser chose to replace existing content."), std::string::npos);
    EXPECT_EQ(events.count(kMediaAssetLibraryRemovedEventKind), 1u);
    EXPECT_EQ(events.last(kDatabaseReadEndedEventKind)->mResult, 0u);
    EXPECT_EQ(events.count(kDatabaseWriteStartedEventKind), 0u);
    // The old content was removed before the read failed, so the database in memory is now empty.
    // It must not count as unsaved, or the next save would write that emptiness over the file
    // still holding "Precious".
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
    EXPECT_FALSE(CDatabase::needsSaving());
    EXPECT_EQ(contentsOf(localPath()), saved);
}

TEST_F(Database, AFileVersionUpdatesTheSourceOfTheSameName)
{
    // The file is named like the first source it lists. That entry says version 2 while the file
    // itself says 3, and the file's own version must win, giving "Studio.hydb v3". "Other.hydb"
    // keeps version 1.
    writeArchive(scratch() + "/Studio.hydb", [](CArchive& archive) {
        CArrayX sources = archive.newArray();
        CDictionaryX studio = archive.newDictionary();
        studio.setString(CString("filename"), CString("Studio.hydb"));
        studio.setUInt32(CString("version"), 2);
        sources += studio;
        CDictionaryX other = archive.newDictionary();
        other.setString(CString("filename"), CString("Other.hydb"));
        other.setUInt32(CString("version"), 1);
        sources += other;
        archive.getRootDictionary().setArray(CString("sources"), sources);
        archive.getRootDictionary().setUInt32(CString("version"), 3);
    });
    writeArchive(scratch() + "/New.hydb",
                 [](CArchive& archive) { archive.getRootDictionary().setUInt32(CString("version"), 5); });

    CLogCapture capture;
    CDatabase::startRead(CFileX(CURLX(CString(scratch() + "/Studio.hydb"), false, 0)), false);
    // The second read starts only when the first is done, which fixes the order of the sources:
    // two from Studio.hydb, then the one made for New.hydb, which has a version but no list.
    CDatabase::waitUntilIdle();
    CDatabase::startRead(CFileX(CURLX(CString(scratch() + "/New.hydb"), false, 0)), false);
    CDatabase::waitUntilIdle();
    std::string log = capture.take();

    const TPtrArray<CDatabaseSourceInfo*>& sources = CDatabase::getSources();
    ASSERT_EQ(sources.getCount(), 3u);
    EXPECT_EQ(sText(sources[0]->getText()), "Studio.hydb v3");
    EXPECT_EQ(sText(sources[1]->getText()), "Other.hydb v1");
    EXPECT_EQ(sText(sources[2]->getText()), "New.hydb v5");
    EXPECT_EQ(CDatabase::findSourceByFilename(CString("Other.hydb")), sources[1]);
    EXPECT_NE(log.find("\tUpdated source to: Studio.hydb v3"), std::string::npos);
    EXPECT_NE(log.find("\tCreated new source: New.hydb v5"), std::string::npos);
}

TEST_F(Database, ChangedAssetsAreAnalysedUnlessTheAnalyzerSentThem)
{
    CMediaAssetLibrary* library = newLibrary("Hits");
    CMediaAsset* asset = newAsset(library, 1);
    // Copied from the asset's media information but added to no library. The database must leave
    // it out of the analysis, and the test has to delete it itself at the end.
    CMediaAsset* foreign = new CMediaAsset(*static_cast<CMultiFileMediaInfo*>(asset));
    CDatabase::waitUntilIdle();
    // Adding the asset may already have queued it and woken the analyser. Waiting until idle and
    // then starting from a fresh double makes the counts below belong to the updates alone.
    mAnalyzer = SAnalyzerDouble();
    sInstallAnalyzer(mAnalyzer);
    CEventLog events{kMediaAssetSetUpdatedEventKind};

    CMediaAssetArray both;
    both.add(asset);
    both.add(foreign);
    both.postMediaAssetsUpdated(nullptr);
    ASSERT_EQ(mAnalyzer.mQueued.size(), 1u);
    EXPECT_EQ(mAnalyzer.mQueued[0], asset);
    EXPECT_EQ(mAnalyzer.mWakes, 1);

    // With background analysis switched off, a changed asset is still queued, so the queue grows
    // to 2, but the analyser is not woken and the wakes stay at 1.
    CPreferences::set(kDatabaseAnalyzeAssetsInBackgroundPref, SInt32(0));
    CMediaAssetArray::postMediaAssetUpdated(asset, nullptr);
    EXPECT_EQ(mAnalyzer.mQueued.size(), 2u);
    EXPECT_EQ(mAnalyzer.mWakes, 1);

    // Now the analyser itself is the sender. Queuing its own results again would make it analyse
    // the same asset without end, so the queue must stay at 2.
    CMediaAssetArray::postMediaAssetUpdated(asset, &mAnalyzer.mSelf);
    EXPECT_EQ(mAnalyzer.mQueued.size(), 2u);
    delete foreign;
}

TEST_F(Database, SmartSetsFollowTheAssetsThatChange)
{
    CMediaAssetLibrary* library = newLibrary("Smart");
    CMediaAsset* kick = newAsset(library, 1);
    CMediaAsset* snare = newAsset(library, 2);
    kick->setString('DBu1', CString("Big Drum Loop"));
    snare->setString('DBu1', CString("Snare"));
    auto* smart = new CMediaAssetSet(nullptr, CMediaAssetSet::kFlagNewSmartSet, CDictionaryX());
    CArrayX rules;
    // The rule is to find "drum" anywhere in the text and in any case: it takes "Big Drum Loop"
    // and later "Snare drum", but neither "Snare" nor "Kick". The edits further down use this to
    // swap the two assets.
    rules += CDatabase::getMetadataRegistry().getItem('DBu1')->newRuleFromString(2, CString("drum"));
    smart->setSmartItemSet(CSmartItemSet(CSmartItemSet::kInclusionMethodAll, rules));
    CDatabase::addMediaAssetSet(smart);
    newSet("Plain");
    CEventLog events{kMediaAssetSetUpdatedEventKind};

    CMediaAssetArray assets;
    assets.add(kick);
    assets.add(snare);
    CDatabase::updateSmartMediaAssetSets(assets);
    ASSERT_EQ(smart->getNumMediaAssets(), 1u);
    EXPECT_EQ(smart->getMediaAssetAtIndex(0), kick);
    // One event for two changed assets: it is sent for a set whose content changed, not for an
    // asset, and the plain set gets none.
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 1u);

    // The analyser's own report still updates smart sets.
    kick->setString('DBu1', CString("Kick"));
    snare->setString('DBu1', CString("Snare drum"));
    assets.postMediaAssetsUpdated(&mAnalyzer.mSelf);
    ASSERT_EQ(smart->getNumMediaAssets(), 1u);
    EXPECT_EQ(smart->getMediaAssetAtIndex(0), snare);
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 2u);

    // Nothing changed: no event.
    CDatabase::updateSmartMediaAssetSets(assets);
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 2u);
}

TEST_F(Database, TheAnalyzersReportsBecomeTheDatabasesOwn)
{
    CDatabase::startBackgroundAnalysis();
    ASSERT_NE(mAnalyzer.mListener, nullptr);
    CEventLog events{kDatabaseAnalysisProgressEventKind, kDatabaseAnalysisStoppedEventKind,
                     kDatabaseAnalysisDoneEventKind};

    CEvent progress(kEventClassCustom, kMediaAssetAnalyzerProgressEventKind);
    Float32 fraction = 0.25f;
    // The value is passed by address with its size, so the 4 has to match the size of Float32.
    progress.setParameter('MAA1', 'sing', 4, &fraction);
    progress.setStringParameter('StSt', CString("Analyzing take.wav"));
    EXPECT_EQ(CEventHandler::sendEvent(progress, mAnalyzer.mListener), 0u);
    EXPECT_EQ(CEventHandler::sendEvent(CEvent(kEventClassCustom, kMediaAssetAnalyzerDoneEventKind),
                                       mAnalyzer.mListener),
              0u);
    // A kind the handler does not know must be reported as not handled, while the two known kinds
    // above return 0.
    EXPECT_EQ(CEventHandler::sendEvent(CEvent(kEventClassCustom, 'What'), mAnalyzer.mListener),
              kEventNotHandledResult);
    ASSERT_NE(events.last(kDatabaseAnalysisProgressEventKind), nullptr);
    EXPECT_EQ(events.last(kDatabaseAnalysisProgressEventKind)->mStatus, "Analyzing take.wav");
    EXPECT_FLOAT_EQ(events.last(kDatabaseAnalysisProgressEventKind)->mProgress, 0.25f);
    EXPECT_EQ(events.count(kDatabaseAnalysisDoneEventKind), 1u);

    // The count is taken first because starting the analysis may already have parked the analyser.
    // Only the one park caused by switching the preference off is checked.
    int parks = mAnalyzer.mParks;
    CPreferences::set(kDatabaseAnalyzeAssetsInBackgroundPref, SInt32(0));
    CDatabase::updateBackgroundAnalysis();
    EXPECT_EQ(events.count(kDatabaseAnalysisStoppedEventKind), 1u);
    EXPECT_EQ(mAnalyzer.mParks, parks + 1);
}

TEST_F(Database, VolumeChangesRecheckEveryLibrary)
{
    CMediaAssetLibrary* here = newLibrary("Here");
    // With false the library's folder is not made, so its availability starts at 0. Making the
    // folder further down changes nothing until volumesChanged looks again.
    CMediaAssetLibrary* away = newLibrary("Away", false);
    CMediaAsset* ripped = newAsset(here, 1);
    CEventLog events{kMediaAssetLibraryUpdatedEventKind};
    EXPECT_EQ(away->getAvailability(), 0);

    fs::create_directories(scratch() + "/Away");
    CDatabase::volumesChanged();
    // Both libraries are reported, in their order in the database, although only the second one's
    // availability changed.
    EXPECT_EQ(events.count(kMediaAssetLibraryUpdatedEventKind), 2u);
    EXPECT_EQ(events.mSeen[0].mObject, here);
    EXPECT_EQ(away->getAvailability(), 1);

    CLogCapture capture;
    CDatabase::identifyMediaAssets();
    std::string log = capture.take();
    ASSERT_EQ(CDatabase::getIdentifiedMediaAssets().getCount(), 1u);
    EXPECT_EQ(CDatabase::getIdentifiedMediaAssets()[0], ripped);
    EXPECT_NE(log.find("\t1 assets identified."), std::string::npos);
}

} // namespace

// The lists belong to the main thread; a call from another thread is a programming error that debug and
// test builds stop at once instead of letting it race with the main thread.
TEST_F(Database, CallsFromAnotherThreadAreStopped)
{
    // EXPECT_DEATH runs the statement in a child process and looks for the text in its error
    // output, so the test itself survives. The join keeps the child waiting until the call on the
    // other thread has been stopped.
    EXPECT_DEATH(std::thread([] { CDatabase::save(); }).join(), "save");
    EXPECT_DEATH(std::thread([] { (void)CDatabase::getMediaAssetLibraries(); }).join(),
                 "getMediaAssetLibraries");
}
