// What the database's own files share: its state, its event handler and its two threads. Only the
// database's files include it; the rules of CDatabase.h hold for everything here.
#pragma once

#include "framework/CArchive.h"
#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "library/StoredDictionaries.h"
#include "platform/MountWatcher.h"
#include "toolbox/CFile.h"
#include "toolbox/CLogFile.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace database {

// An object parameter, null when the event has none (without the error line of a missing parameter).
void* sObjectParameter(const CEvent& event, OSType key);

// The items of a pointer array, for range loops.
template <typename T> std::vector<T> sItems(const TPtrArray<T>& array)
{
    std::vector<T> items;
    items.reserve(array.getCount());
    for (UInt32 i = 0; i < array.getCount(); i++)
        items.push_back(array[i]);
    return items;
}

extern const CString sMachineIDKey;
extern const CString sSourcesKey;
extern const CString sVersionKey;
extern const CString sObjectLibrariesKey;
extern const CString sObjectSetsKey;
extern const CString sLegacyReferencesKey;
// What a save wrote, for a later read to tell whether it made all of it; readers before these keys pass
// them over.
extern const CString sAssetCountKey;
extern const CString sLibraryCountKey;
extern const CString sSetCountKey;
extern const CString sSetMembershipCountKey;

// What the local file that could not be read is called once a save has replaced it; a second one kept
// aside gets "-2" after that, and so on.
constexpr const char* kUnreadableFileSuffix = ".damaged";

constexpr OSType kDatabaseReadThreadParameter = 'DBRT';
constexpr OSType kDatabaseWriteThreadParameter = 'DBWT';

// Logging

CString sTimeText();
// The text, a blank and the current absolute time with three decimals.
void sLogTimed(const CString& text);
CFile sFileOf(const CFileX& file);
// The file's path as UTF-8.
std::string sPathOf(const CFileX& file);
void sLogPathLine(const CFileX& file);

// Events

void sPostProgress(OSType kind, const CString& status, Float32 progress);
// Each thread is named in its end event by a serial number, never reused, so that the end of a thread
// that was already waited for can't be taken for the end of a later one.
UInt64 sNextThreadSerial();
void sPostEnded(OSType kind, OSType resultKey, bool succeeded, OSType threadKey, UInt64 serial);
// Tells the interface (or else the log) why a local save could not write its file; the changes stay unsaved.
void reportFileNotWritten(const CFileX& file, ResultCode error);
UInt64 sEndedSerial(const CEvent& event, OSType threadKey);
void sSend(OSType kind);

// What a read hands over to the main thread.
struct SDatabaseState
{
    TPtrArray<CMediaAssetLibrary*> mLibraries;
    TPtrArray<CMediaAssetSet*> mSets;
    TPtrArray<CDatabaseSourceInfo*> mSources;
    UInt32 mSavedLibraryCount = 0;
    UInt32 mSavedSetCount = 0;
    CMediaAssetArray mIdentifiedAssets;
    // The path of the local file whose last read failed, else empty: a save must not replace it unasked.
    std::string mUnreadableLocalPath;
    // Whether the last local save failed (lastSaveFailed).
    bool mLastSaveFailed = false;
    // The read archives stay open: what was loaded from them may still refer to their containers.
    std::vector<std::unique_ptr<CArchive>> mReadArchives;
};

SDatabaseState& sState();
bool sIsTopLevelLibraryOfDatabase(const CMediaAssetLibrary* library);
// Assets about to be deleted leave every set tree ('SeUp' for each set) and the identified assets, and
// are announced with 'AsRm' while they still exist.
void sWithdrawMediaAssets(const CMediaAssetArray& assets);

struct SExistingLibrary
{
    CMediaAssetLibrary* mLibrary;
    CFolderX mLocation;
};

// The counts a file says it holds (files of older versions say nothing).
struct SStoredCounts
{
    bool mPresent = false;
    CStoredTreeRead::SCounts mCounts;
};

// Whether a read made fewer objects of some kind than the file says it holds.
bool sReadFewerThanStored(const SStoredCounts& stored, const CStoredTreeRead::SCounts& read);
// Whether the file's root states each of the counts as a number, as every save writes them.
bool sStatesEveryCount(const SStoredCounts& stored);

struct SReadResult
{
    bool mLoaded = false;
    UInt32 mFlags = 0;
    std::unique_ptr<CArchive> mArchive;
    std::vector<CDatabaseSourceInfo> mSources;
    // Libraries and sets made by the thread, in file order.
    TPtrArray<CMediaAssetLibrary*> mNewLibraries;
    TPtrArray<CMediaAssetSet*> mNewSets;
    // The file's libraries that match libraries already in the database: merged on the main thread.
    std::vector<std::pair<CMediaAssetLibrary*, CDictionaryX>> mMerges;
    // The file's sets, when they have to be read after the merges, on the main thread.
    std::vector<CDictionaryX> mSetDictionaries;
    // The walk of the file's library and set trees, the sets read on the main thread included. Its
    // refused count tells whether part of the file was left out (entries of the wrong kind, references
    // to nothing, trees nested too deep), its counts what it made.
    CStoredTreeRead mTreeRead;
    SStoredCounts mStoredCounts;
    // Objects of the file that nothing in it names: a sign that the file is read with a damaged trailer, as
    // some smaller file, unless everything its root counts was read (an earlier save left such objects).
    UInt64 mUnreachedObjects = 0;
    // Whether the root names its machine, as every database file does from its first version on.
    bool mNamesMachine = false;
};

class CDatabaseReadThread : public CThreadX
{
public:
    CDatabaseReadThread(const CFileX& file, bool isLocal, const CString& machineID)
        : CThreadX(CString("Database Read"), kFlagsNone), mSerial(sNextThreadSerial()), mFile(file),
          mIsLocal(isLocal), mMachineID(machineID)
    {
        for (UInt32 i = 0; i < sState().mSources.getCount(); i++)
            mResult.mSources.push_back(*sState().mSources[i]);
        for (UInt32 i = 0; i < sState().mLibraries.getCount(); i++) {
            CMediaAssetLibrary* library = sState().mLibraries[i];
            mExistingLibraries.push_back({library, library->getLocation()});
        }
    }
    ~CDatabaseReadThread() override
    {
        stop();
        // Objects nobody took over.
        for (UInt32 i = 0; i < mResult.mNewSets.getCount(); i++)
            delete mResult.mNewSets[i];
        for (UInt32 i = 0; i < mResult.mNewLibraries.getCount(); i++)
            delete mResult.mNewLibraries[i];
    }

    // readFile; out of memory, the read fails as for an unreadable file, with nothing it made left.
    void doWork() override;

    bool isLocal() const { return mIsLocal; }
    const CFileX& getFile() const { return mFile; }
    UInt64 getSerial() const { return mSerial; }
    SReadResult& getResult() { return mResult; }

private:
    void progress(const CString& status, Float32 fraction, bool logged)
    {
        sPostProgress(kDatabaseReadProgressEventKind, status, fraction);
        if (logged)
            sLogTimed(status);
    }
    void readFile();
    void discardResult();
    void readStoredCounts(const CDictionaryX& root);
    void readSources(CDictionaryX& root);
    CMediaAssetLibrary* findMatchingLibrary(const CDictionaryX& dictionary, bool& isExisting) const;

    const UInt64 mSerial;
    CFileX mFile;
    bool mIsLocal;
    CString mMachineID;
    std::vector<SExistingLibrary> mExistingLibraries;
    SReadResult mResult;
};

class CDatabaseWriteSlices;

// The write: the archive is made on the main thread (CDatabaseWriteSlices), and this thread puts the bytes
// it is handed into a new file beside the target, which replaces the target once whole and on the disk.
// The thread touches nothing of the database, only the bytes, the files and its own results.
class CDatabaseWriteThread : public CThreadX
{
public:
    CDatabaseWriteThread(const CFileX& file, bool isLocal, const CString& machineID);
    ~CDatabaseWriteThread() override;

    void doWork() override;

    bool isLocal() const { return mIsLocal; }
    const CFileX& getFile() const { return mFile; }
    UInt64 getSerial() const { return mSerial; }
    bool hasSucceeded() const { return mSucceeded; }
    // Why the file could not be written, once the thread has ended without success.
    ResultCode getError() const { return mError; }
    UInt32 getLibraryCount() const { return mLibraryCount; }
    UInt32 getSetCount() const { return mSetCount; }
    // Whether the collection was there when the write began and has not been marked modified since: only
    // then does the file hold all of it. An edit made while the write ran (a sheet's, an analysis') may
    // have come too late for it, and must stay to be saved.
    bool wroteWhole(const CMediaAssetCollection* collection) const
    {
        for (const SStartCount& start : mStartCounts)
            if (start.mCollection == collection)
                return start.mModificationCount == collection->getModificationCount();
        return false;
    }

    // Main thread: the collection is being deleted; a later one at its address is another collection.
    void forgetCollection(const CMediaAssetCollection* collection);

    // Main thread: starts making the archive, once the thread runs.
    void startSlices();
    // Main thread: makes what is left of the archive at once, so that nothing it names is needed
    // afterwards (before the end is waited for, and before anything of the database is deleted).
    void finishSlices();

    // The hand-over, from the main thread: the archive's bytes in order, then their end (with the error
    // that ended them early, if any). The most bytes waiting at once are kMostWaitingBytes: with more the
    // main thread makes no more until the disk has taken some.
    static constexpr size_t kMostWaitingBytes = size_t(32) << 20;
    void handOverBytes(std::vector<UInt8>&& bytes);
    void endBytes(ResultCode error);
    bool hasRoomForBytes() const;
    void waitForRoomForBytes();
    // Whether the thread stopped taking bytes (the file could not be made or written).
    bool hasGivenUp() const { return mGivenUp.load(std::memory_order_acquire); }

private:
    // Each entry goes with its collection (forgetCollection): a collection deleted while the write ran may
    // leave its address to one made since, which the file lacks.
    struct SStartCount
    {
        const CMediaAssetCollection* mCollection;
        UInt64 mModificationCount;
    };

    // Writes the handed bytes into the file; false, with mError set, when that failed or the archive could
    // not be made.
    bool writeBytes(const CFile& file);
    // Keeps the unreadable target under the next free ".damaged" name, and tells where; false when it
    // could not be kept (the save then stops).
    bool keepUnreadableFileAside(const std::string& targetPath);
    void giveUp();

    const UInt64 mSerial;
    CFileX mFile;
    bool mIsLocal;
    // The target is a local file that could not be read: it is kept beside the new one, never lost.
    bool mKeepUnreadableFile;
    bool mSucceeded = false;
    // Written by the thread, read on the main thread only after it has ended.
    ResultCode mError = kNoError;
    // The numbers of top-level libraries and sets, and each one's modification count, when the write
    // began; taken on the main thread.
    UInt32 mLibraryCount = 0;
    UInt32 mSetCount = 0;
    std::vector<SStartCount> mStartCounts;
    // Main thread only.
    std::unique_ptr<CDatabaseWriteSlices> mSlices;

    // The hand-over, under mMutex.
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::vector<UInt8>> mWaitingBytes;
    size_t mWaitingByteCount = 0;
    bool mBytesEnded = false;
    ResultCode mBytesError = kNoError;
    std::atomic<bool> mGivenUp{false};
};

} // namespace database

// The database's handler: the completion events of its threads, the assets that changed, the analyser's
// reports and the changes of the mount table. Main thread only.
class CDatabaseStaticClass : public CEventHandler
{
public:
    CDatabaseStaticClass();
    ~CDatabaseStaticClass() override;

    UInt64 handleEvent(const CEvent& event) override;

    void finishRead(database::CDatabaseReadThread* thread);
    void finishWrite(database::CDatabaseWriteThread* thread);
    void handleMediaAssetsUpdated(const CMediaAssetArray& assets, const void* sender);
    void runDeferredWork();

    database::CDatabaseReadThread* mReadThread = nullptr;
    database::CDatabaseWriteThread* mWriteThread = nullptr;
    bool mSaveRequested = false;
    bool mVolumesChanged = false;
    // Set while a read was started by an import.
    bool mImporting = false;
    // The assets of 'AsUp' events that came while a thread ran.
    CMediaAssetArray mDeferredChangedAssets;
    CMediaAssetArray mDeferredAnalysisAssets;
    std::unique_ptr<platform::CMountWatcher> mMountWatcher;
    static void sMountTableChanged(void* userData);
};

namespace database {

CDatabaseStaticClass& sHandler();

} // namespace database
