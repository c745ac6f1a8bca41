// The media database: where its file is, reading and writing it on threads, importing and exporting,
// and what its handler does with the events of assets, the analyser and the mount table.
#include "../LogCapture.h"
#include "../PreferencesTestSupport.h"
#include "../WaitUntil.h"
#include "MediaAssetTestSupport.h"

#include "framework/CArchive.h"
#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "library/CDatabase.h"
#include "library/CDatabaseUI.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "library/CMetadataRegistry.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "platform/MainLoop.h"
#include "toolbox/CFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string sText(const CString& string)
{
    return string.getUTF8String();
}

std::string sDataHome()
{
    return std::getenv("XDG_DATA_HOME");
}

// What reaches a handler registered for the database's events.
struct SSeen
{
    OSType mKind;
    std::string mStatus;
    Float32 mProgress;
    UInt32 mResult;
    void* mObject;
    // The number of assets of an asset event (its array lives only while the event is sent).
    UInt32 mAssetCount = 0;
};

class CEventLog : public CEventHandler
{
public:
    explicit CEventLog(std::initializer_list<OSType> kinds)
    {
        for (OSType kind : kinds)
            CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kind), this);
    }
    ~CEventLog() override { CEventRegistry::removeHandlerFromAll(this); }

    UInt64 handleEvent(const CEvent& event) override
    {
        SSeen seen{event.getKind(), std::string(), -1.0f, 99, nullptr};
        if (event.hasParameter('StSt'))
            if (const auto* status = static_cast<const CString*>(event.getObjectParameter('StSt')))
                seen.mStatus = sText(*status);
        if (event.hasParameter('Prg%'))
            event.getParameter('Prg%', 'sing', 4, &seen.mProgress);
        for (OSType key : {kDatabaseReadLoadedParameter, kDatabaseWriteSavedParameter})
            if (event.hasParameter(key))
                event.getParameter(key, 'magn', 4, &seen.mResult);
        for (OSType key : {kMediaAssetLibraryParameter, kMediaAssetSetParameter, OSType('MeAA')})
            if (event.hasParameter(key))
                seen.mObject = event.getObjectParameter(key);
        if (event.hasParameter('MeAA'))
            if (const auto* assets = static_cast<const CMediaAssetArray*>(event.getObjectParameter('MeAA')))
                seen.mAssetCount = assets->getCount();
        mSeen.push_back(seen);
        return 0;
    }

    size_t count(OSType kind) const
    {
        size_t n = 0;
        for (const SSeen& seen : mSeen)
            n += (seen.mKind == kind) ? 1 : 0;
        return n;
    }
    const SSeen* last(OSType kind) const
    {
        for (auto it = mSeen.rbegin(); it != mSeen.rend(); ++it)
            if (it->mKind == kind)
                return &*it;
        return nullptr;
    }
    // Runs the main loop until the event came (count times in all).
    bool waitFor(OSType kind, size_t times = 1, double seconds = 60.0)
    {
        return platform::runMainLoopUntil([&] { return count(kind) >= times; }, seconds);
    }

    std::vector<SSeen> mSeen;
};

// The analyser double: records what the database asks of it.
struct SAnalyzerDouble
{
    int mSelf = 0;
    CEventHandler* mListener = nullptr;
    std::vector<CMediaAsset*> mQueued;
    int mWakes = 0;
    int mParks = 0;
};
SAnalyzerDouble* sAnalyzer = nullptr;

void sInstallAnalyzer(SAnalyzerDouble& analyzer)
{
    sAnalyzer = &analyzer;
    SMediaAssetAnalyzerHooks hooks;
    hooks.mAnalyzer = &analyzer.mSelf;
    hooks.mSetListener = [](CEventHandler* listener) { sAnalyzer->mListener = listener; };
    hooks.mAddMediaAssets = [](const CMediaAssetArray& assets) {
        for (UInt32 i = 0; i < assets.getCount(); i++)
            sAnalyzer->mQueued.push_back(assets[i]);
    };
    hooks.mWake = [] { sAnalyzer->mWakes++; };
    hooks.mPark = [] { sAnalyzer->mParks++; };
    CMediaAssetAnalyzerHooks::setHooks(hooks);
}

// The interface double for imports and exports.
struct SInterfaceDouble
{
    std::string mImportPath;
    UInt32 mAction = kImportDatabaseActionAdd;
    int mActionQuestions = 0;
    std::string mExportPath;
    // New sets: whether a name is given, and which name and parent.
    bool mGiveSetName = false;
    std::string mSetName;
    CMediaAssetSet* mSetParent = nullptr;
    // The smart-set editor: what it does to the set, and whether it reports a change.
    std::function<void(CMediaAssetSet*)> mEdit;
    bool mEditConfirms = false;
    std::vector<CMediaAssetSet*> mEdited;
    // The import of folders and files: the answers to the library-name window, in turn (a name to put
    // in place of the proposed one, or empty), and what was queued, cancelled and started.
    struct SNameAnswer
    {
        UInt32 mAnswer;
        std::string mName;
    };
    std::vector<SNameAnswer> mNameAnswers;
    std::vector<std::string> mProposedNames;
    struct SQueued
    {
        std::string mLibraryName;
        std::string mLocation;
        UInt32 mMode;
        std::vector<std::string> mFiles;
    };
    std::vector<SQueued> mQueued;
    int mCancels = 0;
    int mStarts = 0;
    // Reconnecting: the folder chosen, or none.
    std::string mReconnectPath;
    // Removing assets: the answers to the three questions, and what was asked.
    bool mConfirmRemove = true;
    bool mSuppress = false;
    int mRemoveQuestions = 0;
    bool mConfirmTrash = true;
    bool mMoveToTrash = false;
    int mTrashQuestions = 0;
    bool mRemoveNow = false;
    std::vector<UInt32> mRemoveNowCounts;
};
SInterfaceDouble* sInterface = nullptr;

void sInstallInterface(SInterfaceDouble& interface)
{
    sInterface = &interface;
    SDatabaseInterfaceHooks hooks;
    hooks.mGetImportDatabaseFile = [](CFileX& file) {
        if (sInterface->mImportPath.empty())
            return false;
        file = CFileX(CURLX(CString(sInterface->mImportPath), false, 0));
        return true;
    };
    hooks.mAskImportDatabaseAction = [] {
        sInterface->mActionQuestions++;
        return sInterface->mAction;
    };
    hooks.mGetExportDatabaseFile = [](CFileX& file) {
        if (sInterface->mExportPath.empty())
            return false;
        file = CFileX(CURLX(CString(sInterface->mExportPath), false, 0));
        return true;
    };
    hooks.mGetNewMediaAssetSetName = [](CString& name, CMediaAssetSet*& parent) {
        if (!sInterface->mGiveSetName)
            return false;
        name = CString(sInterface->mSetName);
        parent = sInterface->mSetParent;
        return true;
    };
    hooks.mEditSmartMediaAssetSet = [](CMediaAssetSet* set) {
        sInterface->mEdited.push_back(set);
        if (sInterface->mEdit)
            sInterface->mEdit(set);
        return sInterface->mEditConfirms;
    };
    hooks.mAskLibraryNameForImport = [](CString& name, bool mergeAllowed) {
        EXPECT_FALSE(mergeAllowed);
        sInterface->mProposedNames.push_back(sText(name));
        if (sInterface->mNameAnswers.empty())
            return UInt32(kLibraryNameForImportCancel);
        SInterfaceDouble::SNameAnswer answer = sInterface->mNameAnswers.front();
        sInterface->mNameAnswers.erase(sInterface->mNameAnswers.begin());
        if (!answer.mName.empty())
            name = CString(answer.mName);
        return answer.mAnswer;
    };
    hooks.mAddFoldersFilesImportLibrary = [](CMediaAssetLibrary* library, UInt32 mode,
                                             const TIArray<CFileX>& files) {
        SInterfaceDouble::SQueued queued{sText(library->getName()), sText(library->getLocation().getPath()),
                                         mode, {}};
        for (UInt32 i = 0; i < files.getCount(); i++)
            queued.mFiles.push_back(sText(files[i].getName()));
        sInterface->mQueued.push_back(queued);
    };
    hooks.mCancelFoldersFilesImport = [] { sInterface->mCancels++; };
    hooks.mStartFoldersFilesImport = [] { sInterface->mStarts++; };
    hooks.mGetReconnectMediaAssetLibraryFolder = [](CMediaAssetLibrary*, CFolderX& folder) {
        if (sInterface->mReconnectPath.empty())
            return false;
        folder = CFolderX(CURLX(CString(sInterface->mReconnectPath), true, 0));
        return true;
    };
    hooks.mConfirmRemoveMediaAssets = [](const CMediaAssetArray&, bool& suppress) {
        sInterface->mRemoveQuestions++;
        suppress = sInterface->mSuppress;
        return sInterface->mConfirmRemove;
    };
    hooks.mConfirmMoveMediaAssetFilesToTrash = [](const CMediaAssetArray&, bool& moveToTrash) {
        sInterface->mTrashQuestions++;
        moveToTrash = sInterface->mMoveToTrash;
        return sInterface->mConfirmTrash;
    };
    hooks.mConfirmRemoveMediaAssetFilesNow = [](UInt32 fileCount) {
        sInterface->mRemoveNowCounts.push_back(fileCount);
        return sInterface->mRemoveNow;
    };
    CDatabaseUI::setInterfaceHooks(hooks);
}

class Database : public CPreferencesTest
{
protected:
    void SetUp() override
    {
        CPreferencesTest::SetUp();
        CDatabase::resetForTesting();
        std::error_code error;
        fs::remove_all(sDataHome() + "/Halcyra", error);
        fs::remove_all(sDataHome() + "/Brindlewood", error);
        fs::create_directories(scratch());
        sInstallAnalyzer(mAnalyzer);
        sInstallInterface(mInterface);
    }
    void TearDown() override
    {
        CDatabase::resetForTesting();
        CMediaAssetAnalyzerHooks::setHooks(SMediaAssetAnalyzerHooks());
        CDatabaseUI::setInterfaceHooks(SDatabaseInterfaceHooks());
        std::error_code error;
        fs::remove_all(scratch(), error);
        CPreferencesTest::TearDown();
    }

    std::string scratch() const { return mFolder + "/scratch"; }
    static std::string localPath() { return sDataHome() + "/Halcyra/Asset Database.hydb"; }
    static std::string olderPath() { return sDataHome() + "/Brindlewood/Brindlewood Database"; }

    // A top-level library for a folder (made on disk when asked), named after it.
    CMediaAssetLibrary* newLibrary(const std::string& folderName, bool makeFolder = true)
    {
        std::string path = scratch() + "/" + folderName;
        if (makeFolder)
            fs::create_directories(path);
        CDictionaryX dictionary;
        dictionary.setString(CString("name"), CString(folderName));
        dictionary.setString(CString("locationPath"), CString(path));
        return CDatabase::newMediaAssetLibrary(dictionary, 0);
    }
    // An asset still to be ripped, with values of several kinds.
    static CMediaAsset* newAsset(CMediaAssetLibrary* library, int number)
    {
        auto* asset = new CMediaAsset(*library);
        asset->setString('DBdt', CString::withFormat("Disc %d/%d/1", number / 100, number % 100));
        asset->setString('DBu1', CString::withFormat("Category %d", number % 7));
        asset->setString('DBu2', CString("Beschreibung \xC3\xA4\xC3\xB6\xC3\xBC"));
        asset->setUInt16('DBtr', UInt16(number % 100));
        asset->setFloat64('MAAd', 700000000.0 + number);
        return asset;
    }
    static CMediaAssetSet* newSet(const char* name, CMediaAssetSet* parent = nullptr)
    {
        auto* set = new CMediaAssetSet(parent, 0, CDictionaryX());
        set->setName(CString(name));
        if (parent == nullptr)
            CDatabase::addMediaAssetSet(set);
        return set;
    }

    // Saves and waits for the write to end; answers whether it put the file in place.
    bool saveAndWait()
    {
        CEventLog events{kDatabaseWriteEndedEventKind};
        CDatabase::save();
        if (!events.waitFor(kDatabaseWriteEndedEventKind))
            return false;
        CDatabase::waitUntilIdle();
        return events.last(kDatabaseWriteEndedEventKind)->mResult == 1;
    }
    // Forgets everything in memory, as a new process, and loads the local file.
    bool reloadAndWait()
    {
        CDatabase::resetForTesting();
        CEventLog events{kDatabaseReadEndedEventKind};
        if (!CDatabase::loadLocalDatabase())
            return false;
        if (!events.waitFor(kDatabaseReadEndedEventKind))
            return false;
        CDatabase::waitUntilIdle();
        return events.last(kDatabaseReadEndedEventKind)->mResult == 1;
    }
    // Writes an archive with the root the procedure fills.
    static void writeArchive(const std::string& path, const std::function<void(CArchive&)>& fill)
    {
        CArchive archive(CFile(CFilesystemPath(CString(path))), 0, 3);
        ASSERT_EQ(archive.openWriteArchive(), kNoError);
        fill(archive);
        ASSERT_EQ(archive.closeWriteArchive(), kNoError);
    }
    static std::vector<std::string> filesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    SAnalyzerDouble mAnalyzer;
    SInterfaceDouble mInterface;
};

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
        for (auto [present, path] : {std::pair{c.mNew, localPath()}, std::pair{c.mOlder, olderPath()}}) {
            if (present) {
                fs::create_directories(fs::path(path).parent_path());
                std::ofstream(path) << "x";
            }
        }
        CFileX found = CDatabase::findLocalDatabaseFile(false);
        std::string expected = *c.mFound ? sDataHome() + "/" + c.mFound : std::string();
        EXPECT_EQ(found.exists() ? sText(found.getURL().getFilesystemPath()) : std::string(), expected)
            << c.mNew << c.mOlder;
        EXPECT_EQ(CDatabase::loadLocalDatabase(), *c.mFound != 0);
        CDatabase::waitUntilIdle();

        // Saving always goes to the new name, its folder made when missing.
        fs::remove_all(sDataHome() + "/Halcyra", error);
        CFileX target = CDatabase::findLocalDatabaseFile(true);
        EXPECT_EQ(sText(target.getURL().getFilesystemPath()), localPath());
        EXPECT_TRUE(fs::is_directory(sDataHome() + "/Halcyra"));
    }
}

TEST_F(Database, TenThousandAssetsSurviveASaveAndALoad)
{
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
    child->addMediaAsset(libraries[3]->getMediaAssetAtIndex(17));
    newSet("Empty");
    ASSERT_TRUE(CDatabase::needsSaving());
    CString machineID = CDatabase::getUniqueMachineID();

    ASSERT_TRUE(saveAndWait());
    EXPECT_FALSE(CDatabase::needsSaving());
    EXPECT_EQ(filesIn(sDataHome() + "/Halcyra"), std::vector<std::string>{"Asset Database.hydb"});

    // Another program reads the file as a property list.
    std::string summary =
        runPython("import plistlib,sys\n"
                  "d=plistlib.load(open(sys.argv[1],'rb'))\n"
                  "libs=d['objectLibraries']\n"
                  "print(d['machineID'], len(libs), sum(len(l['mediaAssets']) for l in libs),"
                  " len(d['objectSets']), len(d['objectSets'][0]['mediaAssets']))",
                  localPath());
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
            ASSERT_EQ(asset->getID(), UInt32(a + 1));
        }
    }
    ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 2u);
    CMediaAssetSet* loadedDrums = CDatabase::getMediaAssetSetAtIndex(0);
    EXPECT_EQ(sText(loadedDrums->getName()), "Drums");
    ASSERT_EQ(loadedDrums->getNumMediaAssets(), UInt32(kAssetsPerLibrary));
    EXPECT_EQ(loadedDrums->getMediaAssetAtIndex(99),
              CDatabase::getMediaAssetLibraryAtIndex(0)->getMediaAssetAtIndex(99));
    ASSERT_EQ(loadedDrums->getNumChildren(), 1u);
    EXPECT_EQ(loadedDrums->getChildAtIndex(0)->getMediaAssetAtIndex(0),
              CDatabase::getMediaAssetLibraryAtIndex(3)->getMediaAssetAtIndex(17));
    EXPECT_EQ(CDatabase::findMediaAssetSetByPathKey(CString("Drums\\Kicks")),
              loadedDrums->getChildAtIndex(0));
    EXPECT_EQ(sText(CDatabase::getMediaAssetSetAtIndex(1)->getName()), "Empty");
}

TEST_F(Database, ReadingReportsItsStagesAndCounts)
{
    CMediaAssetLibrary* library = newLibrary("Loops");
    newAsset(library, 1);
    newAsset(library, 2);
    newSet("Favourites")->addMediaAsset(library->getMediaAssetAtIndex(0));
    ASSERT_TRUE(saveAndWait());

    CDatabase::resetForTesting();
    CEventLog events{kDatabaseReadStartedEventKind, kDatabaseReadProgressEventKind,
                     kDatabaseReadEndedEventKind};
    CLogCapture capture;
    ASSERT_TRUE(CDatabase::loadLocalDatabase());
    ASSERT_TRUE(events.waitFor(kDatabaseReadEndedEventKind));
    std::string log = capture.take();

    ASSERT_GE(events.mSeen.size(), 2u);
    EXPECT_EQ(events.mSeen[0].mKind, kDatabaseReadStartedEventKind);
    struct SStage
    {
        const char* mText;
        Float32 mProgress;
    };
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
        });
        CDatabase::resetForTesting();
        CEventLog events{kDatabaseReadEndedEventKind};
        CLogCapture capture;
        CDatabase::startRead(CFileX(CURLX(CString(scratch() + "/other.hydb"), false, 0)), false);
        ASSERT_TRUE(events.waitFor(kDatabaseReadEndedEventKind));
        std::string log = capture.take();
        std::string notHere = "Database - Not created on this machine.\n\tMachine ID: " + sText(machineID) +
                              "\n\tDB Machine ID: " + c.mFileMachineID;
        EXPECT_EQ(log.find(notHere) != std::string::npos, !c.mSameMachine) << c.mFileMachineID;
        EXPECT_EQ(events.last(kDatabaseReadEndedEventKind)->mResult, 1u);
    }
}

TEST_F(Database, AFileThatCantBeReadEndsTheReadAndTheLoaderWait)
{
    fs::create_directories(sDataHome() + "/Halcyra");
    std::ofstream(localPath()) << "not an archive at all, just text";

    CEventLog events{kDatabaseReadEndedEventKind, kThreadFinishedEventKind};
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
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return shell.mFinished == 1; }, 20.0));
    capture.take();
    delete loader;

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
    std::thread waiter([&] {
        loader.waitForReadToEnd();
        returned = true;
    });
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
    EXPECT_NE(log.find("CDatabase.cpp - error"), std::string::npos);
    EXPECT_NE(log.find("replacing contents of file"), std::string::npos);
    EXPECT_TRUE(CDatabase::needsSaving());
    EXPECT_TRUE(library->isModified());
    EXPECT_EQ(CDatabase::getSavedNumMediaAssetLibraries(), 0u);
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
    for (const std::string& name : filesIn(scratch()))
        EXPECT_NE(name.rfind(".export.hydb.", 0), 0u) << name;
    EXPECT_TRUE(fs::is_directory(target + "/inside"));
    // An export is no save of the program's own file.
    EXPECT_TRUE(CDatabase::needsSaving());
}

TEST_F(Database, SavesAskedForDuringAWriteFollowIt)
{
    CMediaAssetLibrary* library = newLibrary("Ambience");
    for (int i = 0; i < 2000; i++)
        newAsset(library, i);
    CEventLog events{kDatabaseWriteStartedEventKind, kDatabaseWriteEndedEventKind};
    CDatabase::save();
    // A change and a second save while the first write runs wait for it.
    EXPECT_TRUE(CDatabase::isBusy());
    CDatabase::save();
    EXPECT_EQ(events.count(kDatabaseWriteStartedEventKind), 1u);
    ASSERT_TRUE(events.waitFor(kDatabaseWriteEndedEventKind));
    CDatabase::waitUntilIdle();
    EXPECT_FALSE(CDatabase::needsSaving());
    EXPECT_EQ(filesIn(sDataHome() + "/Halcyra"), std::vector<std::string>{"Asset Database.hydb"});

    ASSERT_TRUE(reloadAndWait());
    EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), 2000u);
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
    ASSERT_TRUE(events.waitFor(kDatabaseWriteEndedEventKind));
    CDatabase::waitUntilIdle();

    ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0), present);
    ASSERT_EQ(present->getNumMediaAssets(), 2u);
    EXPECT_EQ(sText(present->getMediaAssetAtIndex(0)->getString('DBu3')), "kept");
    ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 1u);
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
    std::ofstream(importPath) << "bplist00 but nothing after it";
    mInterface.mImportPath = importPath;
    mInterface.mAction = kImportDatabaseActionReplace;
    CEventLog events{kDatabaseReadEndedEventKind, kDatabaseWriteStartedEventKind,
                     kMediaAssetLibraryRemovedEventKind};
    CLogCapture capture;
    CDatabase::importDatabase();
    ASSERT_TRUE(events.waitFor(kDatabaseReadEndedEventKind));
    platform::runMainLoopUntil([] { return false; }, 0.2);
    std::string log = capture.take();

    EXPECT_NE(log.find("\tUser chose to replace existing content."), std::string::npos);
    EXPECT_EQ(events.count(kMediaAssetLibraryRemovedEventKind), 1u);
    EXPECT_EQ(events.last(kDatabaseReadEndedEventKind)->mResult, 0u);
    EXPECT_EQ(events.count(kDatabaseWriteStartedEventKind), 0u);
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
    EXPECT_FALSE(CDatabase::needsSaving());
    EXPECT_EQ(contentsOf(localPath()), saved);
}

TEST_F(Database, AFileVersionUpdatesTheSourceOfTheSameName)
{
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
    CMediaAsset* foreign = new CMediaAsset(*static_cast<CMultiFileMediaInfo*>(asset));
    CDatabase::waitUntilIdle();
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

    CPreferences::set(kDatabaseAnalyzeAssetsInBackgroundPref, SInt32(0));
    CMediaAssetArray::postMediaAssetUpdated(asset, nullptr);
    EXPECT_EQ(mAnalyzer.mQueued.size(), 2u);
    EXPECT_EQ(mAnalyzer.mWakes, 1);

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
    progress.setParameter('MAA1', 'sing', 4, &fraction);
    progress.setStringParameter('StSt', CString("Analyzing take.wav"));
    EXPECT_EQ(CEventHandler::sendEvent(progress, mAnalyzer.mListener), 0u);
    EXPECT_EQ(CEventHandler::sendEvent(CEvent(kEventClassCustom, kMediaAssetAnalyzerDoneEventKind),
                                       mAnalyzer.mListener),
              0u);
    EXPECT_EQ(CEventHandler::sendEvent(CEvent(kEventClassCustom, 'What'), mAnalyzer.mListener),
              kEventNotHandledResult);
    ASSERT_NE(events.last(kDatabaseAnalysisProgressEventKind), nullptr);
    EXPECT_EQ(events.last(kDatabaseAnalysisProgressEventKind)->mStatus, "Analyzing take.wav");
    EXPECT_FLOAT_EQ(events.last(kDatabaseAnalysisProgressEventKind)->mProgress, 0.25f);
    EXPECT_EQ(events.count(kDatabaseAnalysisDoneEventKind), 1u);

    int parks = mAnalyzer.mParks;
    CPreferences::set(kDatabaseAnalyzeAssetsInBackgroundPref, SInt32(0));
    CDatabase::updateBackgroundAnalysis();
    EXPECT_EQ(events.count(kDatabaseAnalysisStoppedEventKind), 1u);
    EXPECT_EQ(mAnalyzer.mParks, parks + 1);
}

TEST_F(Database, VolumeChangesRecheckEveryLibrary)
{
    CMediaAssetLibrary* here = newLibrary("Here");
    CMediaAssetLibrary* away = newLibrary("Away", false);
    CMediaAsset* ripped = newAsset(here, 1);
    CEventLog events{kMediaAssetLibraryUpdatedEventKind};
    EXPECT_EQ(away->getAvailability(), 0);

    fs::create_directories(scratch() + "/Away");
    CDatabase::volumesChanged();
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

TEST_F(Database, NeedsSavingFollowsCountsAndModifiedFlags)
{
    EXPECT_FALSE(CDatabase::needsSaving());
    CMediaAssetLibrary* library = newLibrary("One");
    EXPECT_TRUE(CDatabase::needsSaving());
    ASSERT_TRUE(saveAndWait());
    EXPECT_FALSE(CDatabase::needsSaving());
    library->setName(CString("Renamed"));
    EXPECT_TRUE(CDatabase::needsSaving());
    ASSERT_TRUE(saveAndWait());
    newSet("New");
    EXPECT_TRUE(CDatabase::needsSaving());
    ASSERT_TRUE(saveAndWait());
    CDatabase::removeAllMediaAssetSets();
    EXPECT_TRUE(CDatabase::needsSaving());
}

TEST_F(Database, RemovingEverythingAnnouncesAndEmptiesTheSets)
{
    CMediaAssetLibrary* library = newLibrary("Gone");
    CMediaAsset* asset = newAsset(library, 1);
    CMediaAssetSet* set = newSet("Refers");
    set->addMediaAsset(asset);
    CEventLog events{kMediaAssetLibraryRemovedEventKind, kMediaAssetSetUpdatedEventKind,
                     kMediaAssetSetRemovedEventKind, OSType('AsRm')};
    CDatabase::removeAllMediaAssetLibraries();
    EXPECT_EQ(events.count(kMediaAssetLibraryRemovedEventKind), 1u);
    EXPECT_EQ(events.count(OSType('AsRm')), 1u);
    EXPECT_EQ(set->getNumMediaAssets(), 0u);
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
    CDatabase::removeAllMediaAssetSets();
    EXPECT_EQ(events.count(kMediaAssetSetRemovedEventKind), 1u);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 0u);
}

// Set operations.

std::vector<std::string> sTopLevelSetNames()
{
    std::vector<std::string> names;
    for (UInt32 i = 0; i < CDatabase::getNumMediaAssetSets(); i++)
        names.push_back(sText(CDatabase::getMediaAssetSetAtIndex(i)->getName()));
    return names;
}

// Rules selecting the assets whose 'DBu1' contains the text.
CSmartItemSet sCategoryRules(const char* text)
{
    CArrayX rules;
    rules += CDatabase::getMetadataRegistry().getItem('DBu1')->newRuleFromString(2, CString(text));
    return CSmartItemSet(CSmartItemSet::kInclusionMethodAll, rules);
}

TEST_F(Database, NewSetsTakeTheNameAndParentTheUserGives)
{
    CMediaAssetLibrary* library = newLibrary("Lib");
    CMediaAssetArray assets;
    assets.add(newAsset(library, 1));
    assets.add(newAsset(library, 2));
    CMediaAssetSet* folder = newSet("Folder");
    CEventLog events{kMediaAssetSetAddedEventKind};

    // Cancelled: nothing is made.
    EXPECT_EQ(CDatabase::newMediaAssetSetFromUser(assets), nullptr);
    EXPECT_TRUE(events.mSeen.empty());
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 1u);

    mInterface.mGiveSetName = true;
    mInterface.mSetName = "Top";
    CMediaAssetSet* top = CDatabase::newMediaAssetSetFromUser(assets);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(sTopLevelSetNames(), (std::vector<std::string>{"Folder", "Top"}));
    EXPECT_EQ(top->getNumMediaAssets(), 2u);
    EXPECT_FALSE(top->isSmartSet());

    mInterface.mSetName = "Inside";
    mInterface.mSetParent = folder;
    CMediaAssetSet* inside = CDatabase::newMediaAssetSetFromUser(assets);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->getParent(), folder);
    ASSERT_EQ(folder->getNumChildren(), 1u);
    EXPECT_EQ(folder->getChildAtIndex(0), inside);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 2u);

    ASSERT_EQ(events.mSeen.size(), 2u);
    EXPECT_EQ(events.mSeen[0].mObject, top);
    EXPECT_EQ(events.mSeen[1].mObject, inside);
}

TEST_F(Database, ASmartSetIsAnnouncedOnlyWhenTheEditorConfirms)
{
    CMediaAssetLibrary* library = newLibrary("Lib");
    CMediaAsset* drum = newAsset(library, 1);
    CMediaAsset* bass = newAsset(library, 2);
    drum->setString('DBu1', CString("Drum loop"));
    bass->setString('DBu1', CString("Bass line"));
    CEventLog events{kMediaAssetSetAddedEventKind, kMediaAssetSetUpdatedEventKind};

    // Cancelled in the editor: the set is deleted (the leak checker sees it otherwise) and never announced.
    mInterface.mEdit = [](CMediaAssetSet* set) { set->setSmartItemSet(sCategoryRules("drum")); };
    EXPECT_EQ(CDatabase::newSmartMediaAssetSet(), nullptr);
    EXPECT_EQ(mInterface.mEdited.size(), 1u);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 0u);
    EXPECT_TRUE(events.mSeen.empty());

    mInterface.mEditConfirms = true;
    CMediaAssetSet* smart = CDatabase::newSmartMediaAssetSet();
    ASSERT_NE(smart, nullptr);
    EXPECT_TRUE(smart->isSmartSet());
    EXPECT_EQ(smart->getParent(), nullptr);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 1u);
    ASSERT_EQ(smart->getNumMediaAssets(), 1u);
    EXPECT_EQ(smart->getMediaAssetAtIndex(0), drum);
    ASSERT_EQ(events.mSeen.size(), 1u);
    EXPECT_EQ(events.mSeen[0].mKind, kMediaAssetSetAddedEventKind);

    // Editing refills the set from its new rules; what the old rules selected goes.
    mInterface.mEdit = [](CMediaAssetSet* set) { set->setSmartItemSet(sCategoryRules("bass")); };
    EXPECT_TRUE(CDatabase::editSmartMediaAssetSet(smart));
    ASSERT_EQ(smart->getNumMediaAssets(), 1u);
    EXPECT_EQ(smart->getMediaAssetAtIndex(0), bass);
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 1u);

    // An edit without change leaves the set and sends nothing.
    mInterface.mEditConfirms = false;
    mInterface.mEdit = nullptr;
    EXPECT_FALSE(CDatabase::editSmartMediaAssetSet(smart));
    EXPECT_EQ(smart->getMediaAssetAtIndex(0), bass);
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 1u);
}

TEST_F(Database, MovingATopLevelSetMakesItsChildrenTopLevelSets)
{
    CMediaAssetSet* moved = newSet("Moved");
    CMediaAssetSet* a = newSet("A", moved);
    CMediaAssetSet* b = newSet("B", moved);
    CMediaAssetSet* c = newSet("C", moved);
    CMediaAssetSet* grandchild = newSet("Grandchild", b);
    CMediaAssetSet* target = newSet("Target");
    CEventLog events{kMediaAssetSetAddedEventKind, kMediaAssetSetRemovedEventKind};

    ASSERT_TRUE(CDatabase::moveMediaAssetSet(moved, target));
    EXPECT_EQ(moved->getParent(), target);
    EXPECT_EQ(moved->getNumChildren(), 0u);
    EXPECT_EQ(sTopLevelSetNames(), (std::vector<std::string>{"Target", "A", "B", "C"}));
    for (CMediaAssetSet* child : {a, b, c})
        EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(grandchild->getParent(), b);

    std::vector<std::pair<OSType, void*>> expected{{'SeRm', a},     {'SeAd', a},    {'SeRm', b},
                                                   {'SeAd', b},     {'SeRm', c},    {'SeAd', c},
                                                   {'SeRm', moved}, {'SeAd', moved}};
    std::vector<std::pair<OSType, void*>> seen;
    for (const SSeen& event : events.mSeen)
        seen.emplace_back(event.mKind, event.mObject);
    EXPECT_EQ(seen, expected);

    // And back to the top level: appended, announced once more.
    ASSERT_TRUE(CDatabase::moveMediaAssetSet(moved, nullptr));
    EXPECT_EQ(moved->getParent(), nullptr);
    EXPECT_EQ(target->getNumChildren(), 0u);
    EXPECT_EQ(sTopLevelSetNames().back(), "Moved");
    EXPECT_EQ(events.mSeen.size(), expected.size() + 2);
}

TEST_F(Database, ASetNeverMovesIntoItsOwnTree)
{
    CMediaAssetSet* top = newSet("Top");
    CMediaAssetSet* middle = newSet("Middle", top);
    CMediaAssetSet* bottom = newSet("Bottom", middle);
    CEventLog events{kMediaAssetSetAddedEventKind, kMediaAssetSetRemovedEventKind};

    struct SCase
    {
        const char* mName;
        CMediaAssetSet* mSet;
        CMediaAssetSet* mNewParent;
    };
    for (const SCase& refused :
         {SCase{"child under itself", middle, middle}, SCase{"child under its own child", middle, bottom},
          SCase{"top-level set under itself", top, top}}) {
        SCOPED_TRACE(refused.mName);
        CLogCapture capture;
        EXPECT_FALSE(CDatabase::moveMediaAssetSet(refused.mSet, refused.mNewParent));
        EXPECT_NE(capture.take().find("CDatabase.cpp"), std::string::npos);
        EXPECT_TRUE(events.mSeen.empty());
        EXPECT_EQ(middle->getParent(), top);
        EXPECT_EQ(bottom->getParent(), middle);
        EXPECT_EQ(sTopLevelSetNames(), std::vector<std::string>{"Top"});
    }

    // A top-level set may go under its former child: the child is a top-level set by then.
    ASSERT_TRUE(CDatabase::moveMediaAssetSet(top, middle));
    EXPECT_EQ(middle->getParent(), nullptr);
    EXPECT_EQ(top->getParent(), middle);
    EXPECT_EQ(sTopLevelSetNames(), std::vector<std::string>{"Middle"});
}

TEST_F(Database, ADuplicateLiesBesideTheOriginalUnannounced)
{
    CMediaAssetLibrary* library = newLibrary("Lib");
    CMediaAsset* asset = newAsset(library, 1);
    CMediaAssetSet* top = newSet("Mix");
    top->addMediaAsset(asset);
    CMediaAssetSet* child = newSet("Stems", top);
    CEventLog events{kMediaAssetSetAddedEventKind, kMediaAssetSetUpdatedEventKind};

    CMediaAssetSet* topCopy = CDatabase::duplicateMediaAssetSet(top);
    EXPECT_EQ(sText(topCopy->getName()), "Mix copy");
    EXPECT_EQ(topCopy->getParent(), nullptr);
    EXPECT_EQ(sTopLevelSetNames(), (std::vector<std::string>{"Mix", "Mix copy"}));
    ASSERT_EQ(topCopy->getNumMediaAssets(), 1u);
    EXPECT_EQ(topCopy->getMediaAssetAtIndex(0), asset);
    EXPECT_NE(topCopy->getUniqueID(), top->getUniqueID());

    CMediaAssetSet* childCopy = CDatabase::duplicateMediaAssetSet(child);
    EXPECT_EQ(sText(childCopy->getName()), "Stems copy");
    EXPECT_EQ(childCopy->getParent(), top);
    EXPECT_EQ(top->getNumChildren(), 2u);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 2u);
    EXPECT_TRUE(events.mSeen.empty());
}

TEST_F(Database, RemovingSetsFreesEachOnce)
{
    CMediaAssetSet* keep = newSet("Keep");
    CMediaAssetSet* parent = newSet("Parent");
    CMediaAssetSet* child = newSet("Child", parent);
    CMediaAssetSet* loose = newSet("Loose");
    CMediaAssetSet* nested = newSet("Nested", keep);
    CEventLog events{kMediaAssetSetRemovedEventKind};

    // A child listed with its parent, and a set listed twice: each is deleted once (the address
    // sanitiser reports a second delete).
    CDatabase::removeMediaAssetSets(TPtrArray<CMediaAssetSet*>{child, parent, loose, loose});
    EXPECT_EQ(sTopLevelSetNames(), std::vector<std::string>{"Keep"});
    ASSERT_EQ(events.mSeen.size(), 2u);
    EXPECT_EQ(events.mSeen[0].mObject, parent);
    EXPECT_EQ(events.mSeen[1].mObject, loose);

    // A child set alone leaves its parent.
    CDatabase::removeMediaAssetSet(nested);
    EXPECT_EQ(keep->getNumChildren(), 0u);
    EXPECT_EQ(events.mSeen.size(), 3u);
}

TEST_F(Database, AddingAndRemovingAssetsUpdatesTheNamedSetsOnly)
{
    CMediaAssetLibrary* library = newLibrary("Lib");
    CMediaAssetArray assets;
    assets.add(newAsset(library, 1));
    assets.add(newAsset(library, 2));
    CMediaAssetSet* parent = newSet("Parent");
    CMediaAssetSet* child = newSet("Child", parent);
    CEventLog events{kMediaAssetSetUpdatedEventKind};

    CDatabase::addMediaAssetsToSet(assets, parent);
    CDatabase::addMediaAssetsToSet(assets, child);
    EXPECT_EQ(parent->getNumMediaAssets(), 2u);
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 2u);

    CDatabase::removeMediaAssetsFromSets(CMediaAssetArray(assets[0], false),
                                         TPtrArray<CMediaAssetSet*>{parent});
    EXPECT_EQ(parent->getNumMediaAssets(), 1u);
    EXPECT_EQ(child->getNumMediaAssets(), 2u);
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 3u);
    EXPECT_EQ(events.last(kMediaAssetSetUpdatedEventKind)->mObject, parent);
}

// Checks, when assets are announced as removed, that no set still refers to one of them.
class CRemovedAssetsChecker : public CEventHandler
{
public:
    CRemovedAssetsChecker()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, 'AsRm'), this);
    }
    ~CRemovedAssetsChecker() override { CEventRegistry::removeHandlerFromAll(this); }

    UInt64 handleEvent(const CEvent& event) override
    {
        const auto* assets = static_cast<const CMediaAssetArray*>(event.getObjectParameter('MeAA'));
        mAnnouncements++;
        for (UInt32 i = 0; i < assets->getCount(); i++) {
            mAssets++;
            for (UInt32 j = 0; j < CDatabase::getNumMediaAssetSets(); j++)
                if (sInTree(CDatabase::getMediaAssetSetAtIndex(j), (*assets)[i]))
                    mStillReferred++;
        }
        return 0;
    }
    static bool sInTree(const CMediaAssetSet* set, const CMediaAsset* asset)
    {
        if (set->containsMediaAsset(asset))
            return true;
        for (UInt32 i = 0; i < set->getNumChildren(); i++)
            if (sInTree(set->getChildAtIndex(i), asset))
                return true;
        return false;
    }

    int mAnnouncements = 0;
    int mAssets = 0;
    int mStillReferred = 0;
};

TEST_F(Database, RemovingALibraryCleansEverySetTreeBeforeAnnouncingItsAssets)
{
    CMediaAssetLibrary* gone = newLibrary("Gone");
    CMediaAssetLibrary* kept = newLibrary("Kept");
    CDictionaryX childDictionary;
    childDictionary.setString(CString("name"), CString("Sub"));
    childDictionary.setString(CString("folderName"), CString("Sub"));
    CMediaAssetLibrary* sub = gone->newChildMediaAssetLibrary(childDictionary, 2);
    ASSERT_NE(sub, nullptr);
    CMediaAsset* own = newAsset(gone, 1);
    CMediaAsset* inSub = newAsset(sub, 2);
    CMediaAsset* other = newAsset(kept, 3);
    CMediaAssetSet* top = newSet("Top");
    CMediaAssetSet* deep = newSet("Deep", newSet("Middle", top));
    top->addMediaAsset(own);
    top->addMediaAsset(other);
    deep->addMediaAsset(inSub);
    CEventLog events{kMediaAssetLibraryRemovedEventKind};
    CRemovedAssetsChecker checker;

    // Listed twice and with its own child library: removed once.
    CDatabase::removeMediaAssetLibraries(TPtrArray<CMediaAssetLibrary*>{sub, gone, gone});
    EXPECT_EQ(events.count(kMediaAssetLibraryRemovedEventKind), 1u);
    EXPECT_EQ(checker.mAnnouncements, 1);
    EXPECT_EQ(checker.mAssets, 2);
    EXPECT_EQ(checker.mStillReferred, 0);
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0), kept);
    ASSERT_EQ(top->getNumMediaAssets(), 1u);
    EXPECT_EQ(top->getMediaAssetAtIndex(0), other);
    EXPECT_EQ(deep->getNumMediaAssets(), 0u);

    // A library that is not the database's is left alone.
    CMediaAssetLibrary foreign(nullptr, CDictionaryX(), 0);
    CDatabase::removeMediaAssetLibrary(&foreign);
    EXPECT_EQ(events.count(kMediaAssetLibraryRemovedEventKind), 1u);
}

TEST_F(Database, TheRegistryHoldsTheDatabaseFamily)
{
    const CHYMetadataRegistry& registry = CDatabase::getMetadataRegistry();
    EXPECT_EQ(&registry, &CDatabase::getMetadataRegistry());
    const SMetadataFamily* family = registry.getFamilyOfItem('DBuU');
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->mFamilyID, UInt32('DBse'));
    EXPECT_EQ(sText(family->mName), "Database");
    EXPECT_EQ(family->mCategoryBits, 128u);
    EXPECT_EQ(registry.getItemsOfFamily('DBse', 0, 0).getCount(), 35u);
    EXPECT_EQ(sText(registry.getItem('DBu4')->getName(0)), "User 4");
    EXPECT_EQ(registry.getItem('MAAd')->getFlags(), 3u);
    EXPECT_EQ(registry.getItem('DBin')->getDataTypeID(), UInt32('UI16'));
}

} // namespace

namespace {

// The import, rescan, reconnect and asset removal of the database, driven through the interface double.
class DatabaseOperations : public Database
{
protected:
    CFolderX folderOf(const std::string& relativePath) const
    {
        return CFolderX(CURLX(CString(scratch() + "/" + relativePath), true, 0));
    }
    CFileX fileOf(const std::string& relativePath) const
    {
        return CFileX(CURLX(CString(scratch() + "/" + relativePath), false, 0));
    }
    std::string pathOf(const std::string& relativePath) const
    {
        return sText(folderOf(relativePath).getPath());
    }
    void makeFile(const std::string& relativePath) const
    {
        fs::create_directories(fs::path(scratch() + "/" + relativePath).parent_path());
        std::ofstream(scratch() + "/" + relativePath) << "RIFF";
    }
    // A top-level library with one asset per file name (the files made on disk when asked).
    CMediaAssetLibrary* newLibraryWithFiles(const std::string& folderName,
                                            std::initializer_list<const char*> filenames, bool makeFiles)
    {
        CArrayX assets;
        UInt32 assetID = 1;
        for (const char* name : filenames) {
            assets += assettest::assetDictionary(assetID++, {name});
            if (makeFiles)
                makeFile(folderName + "/" + name);
        }
        fs::create_directories(scratch() + "/" + folderName);
        CMediaAssetLibrary* library = CDatabase::newMediaAssetLibrary(
            assettest::libraryDictionary(folderName.c_str(), scratch() + "/" + folderName, assets), 0);
        library->updateAvailability();
        return library;
    }
    static std::vector<std::string> topLevelNames()
    {
        std::vector<std::string> names;
        for (UInt32 i = 0; i < CDatabase::getNumMediaAssetLibraries(); i++)
            names.push_back(sText(CDatabase::getMediaAssetLibraryAtIndex(i)->getName()));
        return names;
    }
    static std::vector<std::string> namesOf(const CEventLog& events, OSType kind)
    {
        std::vector<std::string> names;
        for (const SSeen& seen : events.mSeen)
            if (seen.mKind == kind)
                names.push_back(sText(static_cast<CMediaAssetLibrary*>(seen.mObject)->getName()));
        return names;
    }
};

using SQueued = SInterfaceDouble::SQueued;

bool operator==(const SQueued& a, const SQueued& b)
{
    return (a.mLibraryName == b.mLibraryName) && (a.mLocation == b.mLocation) && (a.mMode == b.mMode) &&
           (a.mFiles == b.mFiles);
}

void PrintTo(const SQueued& queued, std::ostream* stream)
{
    *stream << "{" << queued.mLibraryName << ", " << queued.mLocation << ", mode " << queued.mMode << ", "
            << queued.mFiles.size() << " files}";
}

TEST_F(DatabaseOperations, ImportQueuesEachFolderThenEachRunOfFilesWithItsLibrary)
{
    newLibrary("Known");
    for (const char* folder : {"Known/Sub", "Zeta", "Alpha", "Other"})
        fs::create_directories(scratch() + "/" + folder);
    mInterface.mNameAnswers = {{kLibraryNameForImportNew, ""},
                               {kLibraryNameForImportNew, "Zeta Sounds"},
                               {kLibraryNameForImportNew, ""}};
    CEventLog events{kMediaAssetLibraryAddedEventKind};

    TArray<CFolderX> folders;
    for (const char* folder : {"Zeta", "Known/Sub", "Known", "Alpha"})
        folders += folderOf(folder);
    TArray<CFileX> files;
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
    EXPECT_EQ(topLevelNames(), (std::vector<std::string>{"Known", "Alpha", "Zeta Sounds", "Other"}));
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getNumChildren(), 1u);
    EXPECT_EQ(mInterface.mStarts, 1);
    EXPECT_EQ(mInterface.mCancels, 0);
}

TEST_F(DatabaseOperations, TheLibraryNameAnswerDecidesBetweenNewReplaceAndCancel)
{
    struct SCase
    {
        const char* mLabel;
        UInt32 mAnswer;
        const char* mEditedName;
        std::vector<std::string> mTopLevel;
        const char* mLogLine;
        size_t mAdded;
        size_t mRemoved;
        bool mStarted;
    };
    const SCase cases[] = {
        {"new", kLibraryNameForImportNew, "Drums 2", {"Drums", "Drums 2"},
         "\tUser chose new library name: Drums 2", 2, 0, true},
        // The library replaced holds the folder of an earlier entry: that folder is asked about anew.
        {"replace", kLibraryNameForImportReplace, "", {"Drums", "Aa"},
         "\tUser chose to replace library with name: Drums", 2, 1, true},
        {"cancel", kLibraryNameForImportCancel, "", {"Drums"}, nullptr, 0, 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mLabel);
        CDatabase::resetForTesting();
        mInterface = SInterfaceDouble();
        fs::create_directories(scratch() + "/Drums");
        CMediaAssetLibrary* old = newLibraryWithFiles("Old Drums", {"kick.wav"}, false);
        old->setName(CString("Drums"));
        fs::create_directories(scratch() + "/Old Drums/Aa");
        mInterface.mNameAnswers = {{c.mAnswer, c.mEditedName}, {kLibraryNameForImportNew, ""}};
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
        for (const SQueued& queued : mInterface.mQueued)
            EXPECT_NE(CDatabase::findMediaAssetLibraryByLocation(folderOf(
                          queued.mLocation.substr(scratch().size() + 1))),
                      nullptr)
                << queued.mLocation;
    }
}

TEST_F(DatabaseOperations, ARescanRechecksOwnAssetsAndImportsAvailableFoldersAgain)
{
    CMediaAssetLibrary* present = newLibraryWithFiles("Present", {"a.wav", "b.wav"}, true);
    CDictionaryX childDictionary;
    childDictionary.setString(CString("name"), CString("Sub"));
    childDictionary.setString(CString("folderName"), CString("Sub"));
    fs::create_directories(scratch() + "/Present/Sub");
    CMediaAssetLibrary* sub = present->newChildMediaAssetLibrary(childDictionary, 2);
    ASSERT_NE(sub, nullptr);
    newAsset(sub, 1);
    CMediaAssetLibrary* gone = newLibraryWithFiles("Gone", {"c.wav"}, false);
    fs::remove_all(scratch() + "/Gone");
    gone->updateAvailability(); // as the mount watcher would
    fs::remove(scratch() + "/Present/b.wav");
    CEventLog events{kMediaAssetsUpdatedEventKind};

    CDatabase::updateMediaAssetLibraries(TPtrArray<CMediaAssetLibrary*>{present, gone});

    ASSERT_EQ(events.count(kMediaAssetsUpdatedEventKind), 1u);
    EXPECT_EQ(events.last(kMediaAssetsUpdatedEventKind)->mAssetCount, 3u); // own assets, not the child's
    EXPECT_EQ(present->getMediaAssetAtIndex(0)->getAvailability(), CMediaAsset::kAvailabilityAvailable);
    EXPECT_EQ(present->getMediaAssetAtIndex(1)->getAvailability(), CMediaAsset::kAvailabilityMissing);
    EXPECT_EQ(mInterface.mQueued,
              (std::vector<SQueued>{{"Present", pathOf("Present"), kFoldersFilesImportModeFolder, {}}}));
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
    fs::remove_all(scratch() + "/Before");
    library->updateAvailability();
    CDatabase::identifyMediaAssets();
    EXPECT_EQ(CDatabase::getIdentifiedMediaAssets().getCount(), 0u);
    CEventLog events{kMediaAssetLibraryUpdatedEventKind};

    // Declined: nothing changes.
    EXPECT_FALSE(CDatabase::reconnectMediaAssetLibrary(library));
    EXPECT_EQ(events.count(kMediaAssetLibraryUpdatedEventKind), 0u);

    fs::create_directories(scratch() + "/After/Takes");
    mInterface.mReconnectPath = scratch() + "/After";
    EXPECT_TRUE(CDatabase::reconnectMediaAssetLibrary(library));
    EXPECT_EQ(sText(library->getLocation().getPath()), pathOf("After"));
    EXPECT_EQ(sText(child->getLocation().getPath()), pathOf("After/Takes"));
    EXPECT_EQ(library->getAvailability(), 1);
    std::vector<void*> announced;
    for (const SSeen& seen : events.mSeen)
        announced.push_back(seen.mObject);
    EXPECT_EQ(announced, (std::vector<void*>{library, child}));
    EXPECT_EQ(CDatabase::getIdentifiedMediaAssets().getCount(), 1u);
}

TEST_F(DatabaseOperations, RemovingAssetsAsksWhatTheUserWantsAndDoesNoMore)
{
    struct SCase
    {
        const char* mLabel;
        bool mAsk;
        SInt32 mPreference;
        bool mConfirmRemove;
        bool mSuppress;
        bool mWithFiles;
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
        fs::remove_all(scratch());
        fs::remove_all(sDataHome() + "/Trash");
        mInterface = SInterfaceDouble();
        mInterface.mConfirmRemove = c.mConfirmRemove;
        mInterface.mSuppress = c.mSuppress;
        mInterface.mConfirmTrash = c.mConfirmTrash;
        mInterface.mMoveToTrash = c.mMoveToTrash;
        CPreferences::set(kDisplayConfirmRemoveAssetAlertPref, c.mPreference);
        CMediaAssetLibrary* library = newLibraryWithFiles("Sounds", {"one.wav", "two.wav"}, c.mWithFiles);
        CMediaAsset* one = library->getMediaAssetAtIndex(0);
        CMediaAssetSet* set = newSet("Favourites");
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
            EXPECT_EQ(fs::exists(sDataHome() + "/Trash/files/one.wav"), c.mFilesTrashed);
            EXPECT_TRUE(fs::exists(scratch() + "/Sounds/two.wav"));
        }
        EXPECT_TRUE(mInterface.mRemoveNowCounts.empty());
    }
}

TEST_F(DatabaseOperations, FilesTheTrashRefusesAreDeletedOnlyWhenTheUserSaysSo)
{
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

        EXPECT_EQ(mInterface.mRemoveNowCounts, (std::vector<UInt32>{2}));
        EXPECT_EQ(library->getNumMediaAssets(), 0u);
        for (const char* name : {"a.wav", "b.wav"})
            EXPECT_EQ(fs::exists(scratch() + "/Refused/" + name), !removeNow) << name;
        fs::remove(sDataHome() + "/Trash");
    }
}

} // namespace
