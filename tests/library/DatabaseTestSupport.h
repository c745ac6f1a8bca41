// The media database's tests share these: the events they see, scripted doubles of the analyser and the
// interface, and a fixture whose database, data folder and settings start empty for every test.
#pragma once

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

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace databasetest {

namespace fs = std::filesystem;

inline std::string sText(const CString& string)
{
    return string.getUTF8String();
}

inline std::string sDataHome()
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
            (void)event.getParameter('Prg%', 'sing', 4, &seen.mProgress);
        for (OSType key : {kDatabaseReadLoadedParameter, kDatabaseWriteSavedParameter})
            if (event.hasParameter(key))
                (void)event.getParameter(key, 'magn', 4, &seen.mResult);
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
    bool waitFor(OSType kind, size_t times = 1, double seconds = testwait::kDefaultTimeoutSeconds)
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
inline SAnalyzerDouble* sAnalyzer = nullptr;

inline void sInstallAnalyzer(SAnalyzerDouble& analyzer)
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
    // Runs while the window asks, before the answer (as the main loop does under a modal window).
    std::function<void()> mWhileAskingName;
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
    // Reconnecting: the folder chosen, or none; the folders refused for holding none of the files.
    std::string mReconnectPath;
    std::vector<std::string> mReconnectRefusals;
    // Removing assets: the answers to the three questions, and what was asked.
    bool mConfirmRemove = true;
    bool mSuppress = false;
    int mRemoveQuestions = 0;
    bool mConfirmTrash = true;
    bool mMoveToTrash = false;
    int mTrashQuestions = 0;
    bool mRemoveNow = false;
    std::vector<UInt32> mRemoveNowCounts;
    // Saving over a local file that could not be read: the answer, and the files asked about.
    bool mReplaceUnreadable = false;
    std::vector<std::string> mUnreadableFiles;
};
inline SInterfaceDouble* sInterface = nullptr;

inline void sInstallInterface(SInterfaceDouble& interface)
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
        if (sInterface->mWhileAskingName)
            sInterface->mWhileAskingName();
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
        SInterfaceDouble::SQueued queued{
            sText(library->getName()), sText(library->getLocation().getPath()), mode, {}};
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
    hooks.mReportReconnectFolderWithoutLibraryFiles = [](CMediaAssetLibrary*, const CFolderX& folder) {
        sInterface->mReconnectRefusals.push_back(sText(folder.getPath()));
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
    hooks.mConfirmReplaceUnreadableDatabase = [](const CFileX& file) {
        sInterface->mUnreadableFiles.push_back(sText(file.getURL().getFilesystemPath()));
        return sInterface->mReplaceUnreadable;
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

public:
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

protected:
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

} // namespace databasetest

using namespace databasetest;
